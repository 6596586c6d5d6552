#pragma once
// The full view's zoomed picture as the zoom benchmarks drive it: a ZoomImage whose area is a
// host window of the view's size, the picture fitted there by the window (as Form3 does outside
// fullscreen), through the decoding workers. Zoom steps and drags go to it as the wheel, keys and
// mouse give them.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/controls.h"
#include "platform/twips.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/zoom_image.h"

namespace quorvane::bench {

constexpr QSize kFullView(841, 561);  // the full view's picture area

class FullView {
public:
    // Shows the picture fitted. Throws VbError as FitPicture does.
    explicit FullView(const QString& path) {
        host_.resize(kFullView);
        box_.hide();
        image_.setArea(QRect(QPoint(), kFullView), true);
        FitPicture(path, box_, image_, pixelsToTwips(kFullView.width()),
                   pixelsToTwips(kFullView.height()));
        image_.pictureShown(image_.picture().size, 0);
        host_.show();
        // The offscreen screen may be narrower than the view, so that the fitted decode leaves
        // a strip for tiles: they come first, as for a person who looks before zooming.
        QElapsedTimer clock;
        clock.start();
        untilSharp(clock);
    }

    ZoomImage& image() { return image_; }

    // Milliseconds from the clock's start until the view is sharp and painted, or -1 when it is
    // not sharp within giveUpMs; the event loop runs meanwhile.
    double untilSharp(const QElapsedTimer& clock, qint64 giveUpMs = 120000) {
        // Waits for events without spinning, so that it takes no processor time from the decode
        // it waits for; a timer wakes it to give up.
        QTimer wake;
        wake.start(100);
        while (!image_.isSharp()) {
            if (clock.elapsed() > giveUpMs) return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        image_.repaint();
        return clock.nsecsElapsed() / 1e6;
    }

    // Drags the picture with the left button so that the view's top-left corner shows the
    // picture point `to` (as far as the picture's edges allow).
    void dragTo(QPointF to) {
        const ZoomViewport& viewport = image_.viewport();
        const QPointF delta = (viewport.visiblePart().topLeft() - to) * viewport.scale();
        const QPointF from(kFullView.width() / 2.0, kFullView.height() / 2.0);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + delta, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + delta, Qt::NoButton);
    }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&image_, &event);
    }

    QWidget host_;
    PictureBox box_{&host_};
    ZoomImage image_{&host_};
};

}  // namespace quorvane::bench
