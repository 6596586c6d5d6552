#pragma once
// What every window is handed: the platform, the window registry, and the window-level
// variables that outlive an unload of their window (they start empty when the program starts).

#include "platform/platform.h"
#include "platform/window_registry.h"
#include "viewer/replace.h"

namespace quorvane {

struct AppContext {
    explicit AppContext(Platform& platform) : platform(platform) {}

    Platform& platform;
    WindowRegistry windows;

    ReplaceState replaceState;  // Form1's text replace routine
    qint16 SlideIndex = 0;      // Form4's next slideshow entry
};

// Registers the program's windows by name with ctx.windows.
void registerWindows(AppContext& ctx);

}  // namespace quorvane
