#include "platform/window_registry.h"

#include <QCloseEvent>

#include "platform/errors.h"

namespace quorvane {

Window::Window(WindowRegistry& windows, QString name)
    : QWidget(nullptr), windows_(windows), name_(std::move(name)) {
    setObjectName(name_);
}

void Window::closeEvent(QCloseEvent* event) {
    // The registry hides and destroys the window itself; Qt must not close it a second time.
    event->ignore();
    guarded([this] { windows_.Unload(name_); })();
}

void WindowRegistry::add(const QString& name, Factory factory) {
    factories_.emplace(name, std::move(factory));
}

Window& WindowRegistry::Load(const QString& name) {
    if (Window* window = ifLoaded(name)) return *window;
    auto factory = factories_.constFind(name);
    if (factory == factories_.constEnd()) raise(err::kInvalidArgument, "unknown window " + name);
    Window* window = (*factory)();
    // Registered before the load handler runs, so the handler may touch its own window by name.
    loaded_.insert(name, window);
    try {
        window->Form_Load();
    } catch (...) {
        // A window whose load failed was never loaded: it goes without its unload handler.
        loaded_.remove(name);
        window->hide();
        window->deleteLater();
        endWhenNoneIsLoaded();
        throw;
    }
    return *window;
}

void WindowRegistry::Show(const QString& name) {
    Window& window = Load(name);
    window.show();
    window.raise();
    window.activateWindow();
}

void WindowRegistry::Hide(const QString& name) { Load(name).hide(); }

void WindowRegistry::Unload(const QString& name) {
    Window* window = ifLoaded(name);
    if (!window || unloading_.contains(name)) return;
    // The unload handler runs while the window is still loaded, as its own code expects.
    unloading_.insert(name);
    auto destroy = [&] {
        unloading_.remove(name);
        loaded_.remove(name);
        window->hide();
        // Deleted later: the unload may come from one of the window's own handlers.
        window->deleteLater();
    };
    try {
        window->Form_Unload();
    } catch (...) {
        destroy();
        endWhenNoneIsLoaded();
        throw;
    }
    destroy();
    endWhenNoneIsLoaded();
}

void WindowRegistry::endWhenNoneIsLoaded() {
    if (loadedCount() == 0 && onLastUnload) onLastUnload();
}

void WindowRegistry::raiseNoControl(const QString& window, const char* name) {
    raise(err::kInvalidArgument, window + " has no control " + QString::fromLatin1(name));
}

bool WindowRegistry::isLoaded(const QString& name) const { return ifLoaded(name) != nullptr; }

Window* WindowRegistry::ifLoaded(const QString& name) const {
    auto it = loaded_.constFind(name);
    return it == loaded_.constEnd() ? nullptr : it->data();
}

int WindowRegistry::loadedCount() const {
    int count = 0;
    for (const auto& window : loaded_) count += window ? 1 : 0;
    return count;
}

}  // namespace quorvane
