#pragma once
// What every window is handed: the platform, the window registry, and the window-level
// variables that outlive an unload of their window (they start empty when the program starts).

#include <any>
#include <typeindex>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/window_registry.h"

namespace quorvane {

struct AppContext {
    explicit AppContext(Platform& platform) : platform(platform) {}

    Platform& platform;
    WindowRegistry windows;

    qint16 SlideIndex = 0;  // Form4's next slideshow entry
    // Whether the slideshow steps (its timer on with an interval): set by the slideshow window,
    // read by the full view, whose browsing keys then do nothing.
    bool slideshowRuns = false;
    // Whether the running slideshow shows its pictures fullscreen: set and cleared by the full
    // view's F11 and Esc, cleared when the show stops; each full view it builds comes up so.
    bool slideshowFullScreen = false;

    // A window's variables of type T (Form1's ReplaceState): made empty on first use, kept until
    // the program ends. The reference stays valid as long as this context.
    template <class T>
    T& windowLevel() {
        std::any& slot = windowLevel_[std::type_index(typeid(T))];
        if (!slot.has_value()) slot.emplace<T>();
        return std::any_cast<T&>(slot);
    }

private:
    std::unordered_map<std::type_index, std::any> windowLevel_;
};

}  // namespace quorvane
