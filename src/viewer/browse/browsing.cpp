#include "viewer/browse/browsing.h"

#include <QEvent>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include "pictures/picture_loader.h"
#include "platform/busy_scope.h"
#include "platform/errors.h"
#include "platform/file_drops.h"
#include "viewer/browse/picture_copy.h"
#include "viewer/browse/picture_window.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/picture_cache.h"
#include "viewer/view/status_text.h"

namespace quorvane::browsing {

namespace {

constexpr int kWheelNotch = 120;
constexpr int kReadLookMs = 10;  // while the folder is read, how often to look again

struct State {
    std::optional<FolderNavigator> navigator;
    QString target;  // the picture to show next; empty when none is waiting
    FolderStep heading = FolderStep::Next;
    int wheelTurned = 0;     // eighths of a degree not yet stepped
    bool showing = false;    // a step's picture is being shown
    bool overtaken = false;  // a newer step ended the wait for it
};

State& state(AppContext& ctx) {
    State& s = ctx.windowLevel<State>();
    if (!s.navigator) s.navigator.emplace(picture_loader::fileMasks());
    return s;
}

// The main window, loaded if it is not: its Tag is the current picture path.
Window& mainWindow(AppContext& ctx) { return ctx.windows.Load(QStringLiteral("Form1")); }

PictureWindow& pictureWindow(Window& window) { return dynamic_cast<PictureWindow&>(window); }

// The full view when it is on screen, else null.
PictureWindow* fullViewShown(AppContext& ctx) {
    auto* full = dynamic_cast<PictureWindow*>(ctx.windows.ifLoaded(QStringLiteral("Form3")));
    return full && full->onScreen() ? full : nullptr;
}

// Where travel goes on after a step: First leads on forwards, Last backwards.
FolderStep onwards(FolderStep step) {
    return step == FolderStep::Previous || step == FolderStep::Last ? FolderStep::Previous
                                                                    : FolderStep::Next;
}

FolderStep back(FolderStep step) {
    return onwards(step) == FolderStep::Next ? FolderStep::Previous : FolderStep::Next;
}

// Decodes the pictures on both sides of path ahead, the one in the direction of travel first,
// for the window that shows them: the full view when it is shown, else the main window.
void decodeNeighboursAhead(AppContext& ctx, State& s, const QString& path) {
    const QStringList paths{s.navigator->peek(path, onwards(s.heading)),
                            s.navigator->peek(path, back(s.heading))};
    PictureWindow* full = fullViewShown(ctx);
    PictureWindow& window = full ? *full : pictureWindow(mainWindow(ctx));
    ImageControl& image = window.shownImage();
    const QSizeF box = window.pictureBox();
    const qreal ratio = image.devicePixelRatioF();
    picture_cache::prefetch(
        paths,
        [=](QSize size) {
            const QSize shown =
                fitImageSize(PictureBox::outerSizeFor(size), box.width(), box.height());
            return (QSizeF(shown) * ratio).toSize();
        },
        image.visibleLimit());
}

// The neighbours of the picture the main window was shown with, once its folder is read: the
// first step after start finds them decoded as any later one does. Not while the slideshow runs
// (it decodes its own next picture ahead) or the full view is in front, nor after a step.
void decodeAheadOnceRead(AppContext& ctx, const QString& path) {
    auto* main = ctx.windows.ifLoaded(QStringLiteral("Form1"));
    State& s = state(ctx);
    if (!main || path.isEmpty() || main->Tag != path || ctx.slideshowRuns || fullViewShown(ctx) ||
        !s.target.isEmpty() || s.showing)
        return;
    if (s.navigator->isRead(path)) return decodeNeighboursAhead(ctx, s, path);
    s.navigator->prepare(path);
    QTimer::singleShot(kReadLookMs, main, [&ctx, path] { decodeAheadOnceRead(ctx, path); });
}

// Why path shows no picture: its decode was abandoned, or it cannot be shown.
QString noPictureText(const VbError& error, const QString& path) {
    return isAbandoned(error) ? status_text::loadingAbandoned(path)
                              : status_text::cannotBeShown(path);
}

void showTarget(AppContext& ctx) {
    // While a picture decodes, the newest target waits for it to be shown.
    if (BusyScope::active())
        return BusyScope::afterwards(&mainWindow(ctx), [&ctx] { showTarget(ctx); });
    State& s = state(ctx);
    const QString path = std::exchange(s.target, QString());
    if (!path.isEmpty()) show(ctx, path);
}

}  // namespace

void show(AppContext& ctx, const QString& path) {
    State& s = state(ctx);
    std::optional<VbError> failed;  // the first failure, which decides the notice
    Window& main = mainWindow(ctx);
    // A newer step overtakes this one: what is shown then stays until the newer picture comes,
    // with no beep, and nothing more is decoded for this one.
    s.overtaken = false;
    s.showing = true;
    const auto shown = qScopeGuard([&s] { s.showing = false; });
    // The window on screen gets its picture first: with the full view shown, the one decoded
    // ahead for it shows before the main window behind it decodes its own.
    PictureWindow* full = fullViewShown(ctx);
    if (full) {
        main.Tag = path;
        // as the full view shows a picture when it loads
        errorsEndHandler([&] { full->browseTo(path); }, [&](const VbError& e) { failed = e; });
        // What was decoded ahead for this picture's neighbours goes too: a held key moves on
        // faster than decodes come, and the workers are wanted for the newest target.
        if (s.overtaken) return picture_cache::prefetch(QString(), {}, {});
        if (failed) full->showNoPicture(path, noPictureText(*failed, path));
    }
    // as "Öffnen" shows a chosen file; a decode abandoned in the full view is not begun again
    // behind it
    PictureWindow& window = pictureWindow(main);
    if (failed && isAbandoned(*failed)) {
        window.showNoPicture(path, noPictureText(*failed, path));
    } else {
        std::optional<VbError> mainFailed;
        errorsEndHandler([&] { window.browseTo(path); }, [&](const VbError& e) { mainFailed = e; });
        if (s.overtaken) return picture_cache::prefetch(QString(), {}, {});
        if (mainFailed) window.showNoPicture(path, noPictureText(*mainFailed, path));
        if (!failed) failed = mainFailed;
    }
    if (failed) ctx.platform.beep();
    if (const std::optional<FolderPosition> position = s.navigator->position(path)) {
        if (full)
            full->showPosition(*position);
        else if (window.onScreen())
            window.showPosition(*position);
    }
    decodeNeighboursAhead(ctx, s, path);
}

std::optional<FolderPosition> position(AppContext& ctx, const QString& path) {
    return state(ctx).navigator->position(path);
}

namespace {

// Starts reading the folder of each picture the main window shows once it is shown: its caption
// changes with every picture, after its Tag. Once the window is shown, the neighbours of its
// picture decode ahead.
class CaptionWatch : public QObject {
public:
    CaptionWatch(AppContext& ctx, QWidget& window) : QObject(&window), ctx_(ctx) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) {
            // After the handler that set it is done, so the picture shows first.
            QTimer::singleShot(0, watched, [this, window = qobject_cast<Window*>(watched)] {
                if (window) state(ctx_).navigator->prepare(window->Tag);
            });
        } else if (event->type() == QEvent::Show) {
            QTimer::singleShot(0, watched, [this, window = qobject_cast<Window*>(watched)] {
                if (window) decodeAheadOnceRead(ctx_, window->Tag);
            });
        }
        return false;
    }

private:
    AppContext& ctx_;
};

class WheelWatch : public QObject {
public:
    WheelWatch(AppContext& ctx, QWidget& picture) : QObject(&picture), ctx_(ctx) {
        picture.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        try {
            wheel(ctx_, static_cast<QWheelEvent*>(event)->angleDelta());
        } catch (const VbError& error) {
            reportUnhandled(error);
        }
        return true;
    }

private:
    AppContext& ctx_;
};

}  // namespace

void followOrder(AppContext& ctx, const QString& folder, const QStringList& names) {
    state(ctx).navigator->setOrder(folder, names);
}

void copy(AppContext& ctx) {
    // Not while a picture decodes: the copy comes once it is shown, of the picture then shown.
    if (BusyScope::active()) return BusyScope::afterwards(&mainWindow(ctx), [&ctx] { copy(ctx); });
    const QString path = mainWindow(ctx).Tag;
    if (path.isEmpty()) return;
    errorsEndHandler([&] { picture_copy::copyToClipboard(path); },
                     [&](const VbError&) { ctx.platform.beep(); });
}

std::optional<FolderStep> stepForKey(int key, bool fullView) {
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            return FolderStep::Next;
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            return FolderStep::Previous;
        case Qt::Key_Home:
            return FolderStep::First;
        case Qt::Key_End:
            return FolderStep::Last;
        case Qt::Key_Space:
            return fullView ? std::optional(FolderStep::Next) : std::nullopt;
        case Qt::Key_Backspace:
            return fullView ? std::optional(FolderStep::Previous) : std::nullopt;
        default:
            return std::nullopt;
    }
}

void attach(AppContext& ctx, QWidget& window, QWidget* picture, bool fullView) {
    // Window shortcuts come before the focused button, which would move the focus on arrows.
    for (const int key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_PageUp,
                          Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_Backspace}) {
        const std::optional<FolderStep> to = stepForKey(key, fullView);
        if (!to) continue;
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window,
                         guarded([&ctx, fullView, to = *to] {
                             if (fullView && ctx.slideshowRuns) return;
                             step(ctx, to);
                         }));
    }
    // Ctrl+C copies the shown picture; with none nothing happens.
    auto* copyKey = new QShortcut(QKeySequence::Copy, &window);
    copyKey->setContext(Qt::WindowShortcut);
    QObject::connect(copyKey, &QShortcut::activated, &window, guarded([&ctx] { copy(ctx); }));
    if (!fullView) {
        new CaptionWatch(ctx, window);
        // Files dropped onto the main window: the first opens.
        new FileDropTarget(window, [&ctx](const QStringList& files) { show(ctx, files.first()); });
    }
    if (picture) new WheelWatch(ctx, *picture);
}

void step(AppContext& ctx, FolderStep step) {
    State& s = state(ctx);
    Window& main = mainWindow(ctx);
    QString from = s.target.isEmpty() ? main.Tag : s.target;
    // With no current path (the slideshow's end empties it) a step goes from the picture shown.
    if (from.isEmpty()) from = pictureWindow(main).shownImage().picture().path;
    const QString to = s.navigator->step(from, step);
    if (to.isEmpty()) return;
    s.target = to;
    s.heading = step;
    // A step while a step's picture decodes (a held key's repeats) overtakes it: that decode is
    // given up at once, and the newest target decodes in its place.
    if (s.showing && BusyScope::active()) {
        s.overtaken = true;
        BusyScope::giveWay();
    }
    // Shown from the event loop, after the key events that came in meanwhile moved the target;
    // the first show takes the newest target, and the later ones find none.
    QTimer::singleShot(0, &main, guarded([&ctx] { showTarget(ctx); }));
}

void wheel(AppContext& ctx, QPoint angleDelta) {
    State& s = state(ctx);
    s.wheelTurned += angleDelta.y();
    while (s.wheelTurned <= -kWheelNotch || s.wheelTurned >= kWheelNotch) {
        const bool down = s.wheelTurned < 0;
        s.wheelTurned += down ? kWheelNotch : -kWheelNotch;
        step(ctx, down ? FolderStep::Next : FolderStep::Previous);
    }
}

}  // namespace quorvane::browsing
