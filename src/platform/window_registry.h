#pragma once
// The program's windows: single instances known by name, with one lifecycle.
//   Load   - build the window and its controls from their design values, run Form_Load; not shown.
//   Show   - Load if needed, make visible, bring to the front (never modal, no owner).
//   Hide   - make invisible; the window stays loaded with all its state.
//   Unload - run Form_Unload, then destroy the window; the next Load builds it afresh.
// Touching a window through get<T>() loads it first, as touching a property of an unloaded window
// does. When no window is loaded any more, onLastUnload runs (the program quits there).
// A failing unload handler still unloads its window; a failing load handler leaves its window
// not loaded. Either failure then goes on to the caller.
// Window-level variables that outlive an unload live in AppContext, not in the windows.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace quorvane {

class WindowRegistry;

class Window : public QWidget {
    Q_OBJECT
public:
    Window(WindowRegistry& windows, QString name);
    const QString& name() const { return name_; }

    virtual void Form_Load() {}
    virtual void Form_Unload() {}

    // The caption as set and as shown. Qt reads "[*]" in a title as the place of its modified
    // marker and shows "[*][*]" as "[*]", so every "[*]" goes to Qt doubled.
    QString Caption() const {
        return windowTitle().replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
    }
    void setCaption(const QString& caption) {
        setWindowTitle(QString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    }
    QString Tag;

protected:
    // Closing from the close box unloads the window (its unload handler runs first).
    void closeEvent(QCloseEvent* event) override;
    WindowRegistry& windows_;

private:
    QString name_;
};

class WindowRegistry {
public:
    using Factory = std::function<Window*()>;

    void add(const QString& name, Factory factory);

    Window& Load(const QString& name);
    void Show(const QString& name);
    void Hide(const QString& name);
    void Unload(const QString& name);

    bool isLoaded(const QString& name) const;
    Window* ifLoaded(const QString& name) const;
    int loadedCount() const;

    template <class T>
    T& get() {
        return static_cast<T&>(Load(T::kName));
    }
    template <class T>
    T* ifLoaded() const {
        return static_cast<T*>(ifLoaded(T::kName));
    }
    // A control of another window, both by their names, for a window that names the other but
    // does not know its class. Loads that window first; the reference lives as long as it stays
    // loaded. A window without that control fails with error 5.
    template <class T>
    T& control(const QString& window, const char* name) {
        if (T* found = Load(window).findChild<T*>(QString::fromLatin1(name))) return *found;
        raiseNoControl(window, name);
    }

    std::function<void()> onLastUnload;

private:
    [[noreturn]] static void raiseNoControl(const QString& window, const char* name);
    void endWhenNoneIsLoaded();

    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<Window>> loaded_;
    QSet<QString> unloading_;
};

}  // namespace quorvane
