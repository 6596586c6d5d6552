#include "viewer/form3.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "platform/twips.h"
#include "properties/properties_window.h"
#include "viewer/browse/browsing.h"
#include "viewer/view/animation_player.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/status_text.h"
#include "viewer/view/turning.h"

namespace quorvane {

Form3::Form3(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    // Form3: sizable, minimise and maximise buttons, normal state, program icon; placed where
    // the window system puts new windows.
    setWindowFlags(Qt::Window);
    setCaption(QStringLiteral("Quorvane - Grossansicht"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));
    resize(twipsRect(60, 450, 12900, 8925).size());
    designSize_ = size();

    Image1 = new ZoomImage(this);  // the display; stretching off at design
    Image1->setObjectName("Image1");
    Picture1 = new PictureBox(this);  // hidden; single-line border; measures the picture
    Picture1->setObjectName("Picture1");
    Picture1->hide();

    // clang-format off
    //          control  left   top  width height
    placeTwips(Image1,    120,  240, 12615, 8415);
    placeTwips(Picture1,    0, 8760,   615,  255);
    // clang-format on
    designArea_ = Image1->geometry();
    Image1->setArea(designArea_, true);

    // The box the picture is fitted into, and where it lies now.
    notice = new PictureNotice(this, *Image1, [this] {
        const QSizeF box = shownBox();
        const QSize size(twipsToPixels(box.width()), twipsToPixels(box.height()));
        return fullScreen_ ? rect() : QRect(designArea_.topLeft(), size) & rect();
    });
    status = new StatusOverlay(this, [this] { return Image1->geometry() & rect(); });
    status->showOnResize([this] { return statusText(); });
    histogram = new properties::HistogramOverlay(this, *Image1, [this](QSize size) {
        return status_text::besideFarCorner(Image1->geometry() & rect(), size,
                                            mapFromGlobal(QCursor::pos()), StatusOverlay::kMargin);
    });
    // A zoom shows the new scale; a pan or another picture does not (a step shows its own).
    connect(Image1, &ZoomImage::viewChanged, this, [this] {
        const QString path = Image1->picture().path;
        const double scale = Image1->viewport().scale();
        const bool zoomed = path == statusPath_ && scale != statusScale_;
        statusPath_ = path;
        statusScale_ = scale;
        if (zoomed && !path.isEmpty()) status->showText(statusText());
    });

    browsing::attach(ctx, *this, nullptr, true);
    animation_player::attach(*Image1);

    // Zoomed back to the fit in a window resized meanwhile: fitted to what it shows now.
    connect(Image1, &ZoomImage::viewChanged, this, [this] {
        if (!Image1->isZoomed()) followWindow();
    });
}

void Form3::Form_Load() {
    errorsEndHandler(
        [&] {  // errors end the handler with a beep
            const QString path = ctx_.windows.Load(QStringLiteral("Form1")).Tag;
            setCaption(path);
            // The slideshow in fullscreen: its next view comes up fullscreen at once, placed by
            // itself rather than by the window manager, so that the screen goes from picture to
            // picture with nothing between. Its end (the empty path) comes in a window.
            if (ctx_.slideshowRuns && ctx_.slideshowFullScreen && !path.isEmpty()) {
                setWindowFlags(Qt::Window | Qt::FramelessWindowHint |
                               Qt::X11BypassWindowManagerHint);
                setFullScreen(true);
            }
            showPicture(path);
        },
        [&](const VbError&) { ctx_.platform.beep(); });
}

void Form3::Form_Unload() {
    noErrorHandling([&] { ctx_.windows.Show(QStringLiteral("Form1")); });
}

void Form3::browseTo(const QString& path) {
    std::optional<ZoomViewport::Held> view;
    if (viewHeld_) view = Image1->viewport().held();
    setCaption(path);
    showPicture(path);
    if (view) Image1->holdView(*view);
}

ImageControl& Form3::shownImage() { return *Image1; }

void Form3::showPicture(const QString& path) {
    // A picture that cannot be shown leaves the shown one as it was, turned or not.
    const int before = std::exchange(turns_, 0);
    try {
        fitShown(path);
    } catch (...) {
        turns_ = before;
        throw;
    }
}

QSizeF Form3::shownBox() const {
    if (fullScreen_) return {pixelsToTwips(width()), pixelsToTwips(height())};
    if (size() == designSize_) return fitBox(size(), designArea_.topLeft());
    return windowBox(size(), designArea_.topLeft());
}

void Form3::fitShown(const QString& path) {
    // In fullscreen the picture is fitted to the screen; the decode follows that size.
    const QSizeF box = shownBox();
    FitPicture(path, *Picture1, *Image1, box.width(), box.height(), turns_);
    fittedBox_ = box;
    const QSize shown = Image1->picture().size;
    Image1->pictureShown(turning::turnedSize(shown, turns_), turns_);
}

void Form3::turnPicture(int quarters) {
    const QString path = Image1->picture().path;
    if (path.isEmpty()) return;
    const int before = turns_;
    turns_ = turning::normalised(turns_ + quarters);
    errorsEndHandler([&] { fitShown(path); },
                     [&](const VbError&) {
                         turns_ = before;
                         ctx_.platform.beep();
                     });
}

void Form3::setFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    if (on) {
        windowGeometry_ = isVisible() ? geometry() : QRect();
        const QRect screenArea = screen()->geometry();
        showFullScreen();
        // Without a window manager nothing resizes a fullscreen window: it is placed here too.
        setGeometry(screenArea);
        Image1->setArea(QRect(QPoint(), screenArea.size()), false);
    } else {
        // A view that came up fullscreen becomes a window of its design size where the window
        // system puts it.
        // Its X window is made anew: Qt 6.4 leaves the fullscreen state on an unmanaged window,
        // and the window manager would take it over.
        if (windowFlags() & Qt::X11BypassWindowManagerHint) {
            hide();
            setWindowState(Qt::WindowNoState);
            setWindowFlags(Qt::Window);
            destroy();
        }
        if (windowGeometry_.isValid()) {
            showNormal();
            setGeometry(windowGeometry_);
        } else {
            showNormal();
            resize(designSize_);
            activateWindow();
        }
        Image1->setArea(viewArea(), true);
    }
    // Set and cleared by F11 and Esc during the slideshow; cleared by leaving fullscreen.
    if (ctx_.slideshowRuns || !on) ctx_.slideshowFullScreen = on;
    Image1->setHidesPointer(on);
    const QString path = Image1->picture().path;
    if (path.isEmpty()) return Image1->pictureShown({}, 0);
    errorsEndHandler([&] { fitShown(path); }, [&](const VbError&) { ctx_.platform.beep(); });
}

bool Form3::zoomKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
        case Qt::Key_Plus:
            Image1->zoomIn();
            return true;
        case Qt::Key_Minus:
            Image1->zoomOut();
            return true;
        case Qt::Key_1:
            Image1->actualSize();
            return true;
        case Qt::Key_0:
            Image1->fit();
            return true;
        case Qt::Key_R:
            turnPicture(modifiers & Qt::ShiftModifier ? -1 : 1);
            return true;
        case Qt::Key_F11:
            setFullScreen(!fullScreen_);
            return true;
        case Qt::Key_Escape:
            // A long decode has taken its Esc already (BusyScope); then fullscreen, then the
            // window.
            if (fullScreen_)
                setFullScreen(false);
            else
                close();
            return true;
        case Qt::Key_G:  // the overview of the folder
            ctx_.windows.Show(QStringLiteral("Overview"));
            return true;
        case Qt::Key_H:
            histogram->toggle();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!(modifiers & Qt::AltModifier)) return false;
            properties_window::toggle(ctx_, kName);
            return true;
        case Qt::Key_L:
            if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            setViewHeld(!viewHeld_);
            return true;
        default:
            break;
    }
    // The arrows pan only while zoomed; at the fit <- and -> browse.
    if (!Image1->isZoomed()) return false;
    switch (key) {
        case Qt::Key_Left:
            Image1->panStep(-1, 0);
            return true;
        case Qt::Key_Right:
            Image1->panStep(1, 0);
            return true;
        case Qt::Key_Up:
            Image1->panStep(0, -1);
            return true;
        case Qt::Key_Down:
            Image1->panStep(0, 1);
            return true;
        default:
            return false;
    }
}

bool Form3::event(QEvent* event) {
    // While zoomed the arrows pan: they are taken from the browsing shortcuts.
    if (event->type() == QEvent::ShortcutOverride && Image1->isZoomed()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            event->accept();
            return true;
        }
    }
    return Window::event(event);
}

void Form3::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    noErrorHandling([&] { taken = zoomKey(event->key(), event->modifiers()); });
    if (!taken) Window::keyPressEvent(event);
}

void Form3::wheelEvent(QWheelEvent* event) {
    // Beside the fitted picture the wheel zooms as over it.
    noErrorHandling([&] { Image1->wheelAt(event->angleDelta().y(), event->position()); });
}

void Form3::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    noErrorHandling([&] { followWindow(); });
}

QRect Form3::viewArea() const {
    if (fullScreen_) return rect();
    if (size() == designSize_) return designArea_;
    return {designArea_.topLeft(),
            (size() - QSize(designArea_.x(), designArea_.y())).expandedTo(QSize(1, 1))};
}

void Form3::followWindow() {
    // A refit lets events through while it decodes; a resize meanwhile is followed after it.
    if (following_) {
        followAgain_ = true;
        return;
    }
    following_ = true;
    do {
        followAgain_ = false;
        Image1->followArea(viewArea());
        const QString path = Image1->picture().path;
        if (Image1->isZoomed() || path.isEmpty() || shownBox() == fittedBox_) continue;
        // A picture that cannot be decoded again stays as it was.
        errorsEndHandler([&] { fitShown(path); }, [](const VbError&) {});
    } while (followAgain_);
    following_ = false;
}

void Form3::setViewHeld(bool held) {
    viewHeld_ = held;
    showNote(held ? QStringLiteral("Ansicht fest") : QStringLiteral("Ansicht frei"));
}

// Short notes show where the position and scale do, and fade as they do.
void Form3::showNote(const QString& text) { status->showText(text); }

QString Form3::shownNote() const { return status->isVisible() ? status->text() : QString(); }

QSizeF Form3::fitBox(QSize inner, QPoint imageTopLeft) {
    return {qMin(kBoxWidth, pixelsToTwips(inner.width() - imageTopLeft.x())),
            qMin(kBoxHeight, pixelsToTwips(inner.height() - imageTopLeft.y()))};
}

QSizeF Form3::windowBox(QSize inner, QPoint imageTopLeft) {
    return {pixelsToTwips(qMax(1, inner.width() - imageTopLeft.x())),
            pixelsToTwips(qMax(1, inner.height() - imageTopLeft.y()))};
}

QSize Form3::shownSizeFor(QSize pictureSize, qreal devicePixelRatio) {
    // A full view built afresh has its design size, with Image1 at its design place.
    const QSizeF box =
        fitBox(twipsRect(60, 450, 12900, 8925).size(), twipsRect(120, 240, 12615, 8415).topLeft());
    const QSize shown =
        fitImageSize(PictureBox::outerSizeFor(pictureSize), box.width(), box.height());
    return (QSizeF(shown) * devicePixelRatio).toSize();
}

QSize Form3::visibleLimitFor(qreal devicePixelRatio) {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size());
    return (QSizeF(largest) * devicePixelRatio).toSize();
}

void Form3::showNoPicture(const QString& path, const QString& text) {
    setCaption(path);
    turns_ = 0;
    Image1->setPicture(Picture{});
    Image1->pictureShown({}, 0);
    notice->showNotice(text);
}

void Form3::showPosition(FolderPosition position) {
    const QString text = statusText();
    status->showText(text.isEmpty() ? status_text::position(position.index, position.count) : text);
}

QString Form3::statusText() const {
    const Picture& shown = Image1->picture();
    if (shown.isEmpty()) return {};
    const ZoomViewport& view = Image1->viewport();
    const double percent = view.scale() / view.actualScale() * 100;
    const std::optional<FolderPosition> position = browsing::position(ctx_, shown.path);
    return position ? status_text::positionAndScale(position->index, position->count, percent)
                    : status_text::scale(percent);
}

}  // namespace quorvane
