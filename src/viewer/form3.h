#pragma once
// The full view: the current picture (Form1's Tag at load time) fitted into a 15250 x 8500 twip
// box, limited to what the window shows of it. The main window's "Vollbild" opens it, the
// slideshow builds it afresh for every picture; closing it always brings the main window back.
// Beyond that, reached only by keys, the wheel and double-click: zoom and pan (ZoomImage), + and -
// about the centre, 1 for 100 %, 0 for the fit, arrows pan while zoomed (at the fit <- and ->
// browse); F11 fullscreen (F11 or Esc back to the window as it was; during a slideshow the
// following pictures come up fullscreen too); Esc out of the window closes it; R and Shift+R
// turn the picture a quarter, for viewing only; L holds the view for the pictures browsed to.
// A new picture shows fitted and upright, unless the view is held. A fitted picture follows the
// window's size, decoded again at the new size; a zoomed one keeps the point at its centre.

#include <QTimer>

#include "platform/app_context.h"
#include "platform/controls.h"
#include "properties/histogram_overlay.h"
#include "viewer/browse/picture_window.h"
#include "viewer/view/picture_notice.h"
#include "viewer/view/status_overlay.h"
#include "viewer/view/zoom_image.h"

namespace quorvane {

class Form3 : public Window, public browsing::PictureWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form3";
    static constexpr double kBoxWidth = 15250;
    static constexpr double kBoxHeight = 8500;

    explicit Form3(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;

    // The fit box in twips: 15250 x 8500, limited to the window's inner area (inner, logical
    // pixels) from Image1's top-left corner to its right and bottom edges, so no fitted picture
    // reaches behind the window's edge. At the design size that is 12780 x 8500 (852 x 567 px).
    static QSizeF fitBox(QSize inner, QPoint imageTopLeft);
    // The box the shown picture is fitted into now, in twips: the screen in fullscreen; fitBox
    // of the window while it has the size it was built with; once resized or maximised, all the
    // window shows from Image1's top-left corner to its right and bottom edges (windowBox).
    QSizeF shownBox() const;
    static QSizeF windowBox(QSize inner, QPoint imageTopLeft);

    // What FitPicture asks the loader for when a freshly built full view shows a picture of
    // pictureSize, for prefetching the slideshow's next picture: the device pixels it is shown
    // at, and the most of it a screen can show (as ImageControl::visibleLimit gives it).
    static QSize shownSizeFor(QSize pictureSize, qreal devicePixelRatio);
    static QSize visibleLimitFor(qreal devicePixelRatio);

    // Shows path fitted and upright, as when the view loads. Throws as FitPicture does.
    void showPicture(const QString& path);
    // Browsing: the caption and the picture, as when the view loads.
    void browseTo(const QString& path) override;
    void showNoPicture(const QString& path, const QString& notice) override;
    void showPosition(FolderPosition position) override;
    // What the overlay shows after a step, zoom or resize: the position in the folder (when it
    // is known) and the scale ("5 / 41 · 100 %"); empty with no picture.
    QString statusText() const;
    ImageControl& shownImage() override;
    QSizeF pictureBox() const override { return shownBox(); }
    bool onScreen() const override { return isVisible(); }
    // R (+1) and Shift+R (-1): the shown picture turned a quarter and fitted again.
    void turnPicture(int quarters);
    // F11: the whole screen, black around the picture fitted to it; off: the window as it was.
    void setFullScreen(bool on);
    bool isFullScreenView() const { return fullScreen_; }
    // L: browsing keeps the view's scale and the share of the picture at its centre.
    void setViewHeld(bool held);
    bool isViewHeld() const { return viewHeld_; }
    // A short text in the status overlay, which fades as after a step; the text shown now, or
    // empty.
    void showNote(const QString& text);
    QString shownNote() const;

    ZoomImage* Image1;
    PictureBox* Picture1;
    // Over the picture, in no layout: why no picture shows, and where and how large it is.
    PictureNotice* notice;
    StatusOverlay* status;
    properties::HistogramOverlay* histogram;  // H, in the corner beside the status overlay's

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitShown(const QString& path);
    // The area the zoomed picture fills: Image1's designed place at the window's design size,
    // once resized what windowBox covers, the whole window in fullscreen.
    QRect viewArea() const;
    // After a resize or a zoom back to the fit: a fitted picture whose box changed is fitted
    // and decoded again.
    void followWindow();
    bool zoomKey(int key, Qt::KeyboardModifiers modifiers);

    AppContext& ctx_;
    QRect designArea_;  // Image1's designed place and size
    int turns_ = 0;
    bool fullScreen_ = false;
    QRect windowGeometry_;  // before fullscreen
    QString statusPath_;    // the picture and scale the overlay last told of
    double statusScale_ = 0;
    QSize designSize_;  // the size the window is built with
    QSizeF fittedBox_;  // the box the shown picture was fitted into
    bool following_ = false;
    bool followAgain_ = false;
    bool viewHeld_ = false;
};

}  // namespace quorvane
