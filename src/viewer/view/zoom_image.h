#pragma once
// The full view's picture control, zoomed and panned. Fitted in the window it is an image
// control as any other, hanging where the window fitted it. Zoomed, it fills its area (the
// designed place of the window's picture, or the whole screen) and shows the picture through a
// ZoomViewport: at once from the pixels already decoded, scaled (smoothly below 100 %, each
// picture pixel a crisp square above), then sharp from tiles decoded off the GUI thread. An
// animation's frames take the tiles' place: zoomed, its player hands over frames of the part
// the view shows at the view's scale, drawn over the fitted frame.
//
// The wheel zooms about the cursor, a double-click toggles fit and 100 % there, and dragging with
// the left button pans while the picture is larger than the area. Points are in the parent
// window's coordinates.

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTimer>

#include "platform/controls.h"
#include "viewer/view/tile_cache.h"
#include "viewer/view/tile_loader.h"
#include "viewer/view/zoom_viewport.h"

namespace quorvane {

class ZoomImage : public ImageControl {
    Q_OBJECT
public:
    // Bytes of decoded tiles kept: 24 MB, so that panning across a large picture keeps the
    // program within a few tens of megabytes of showing a small one, or twice what covers the
    // screen where a large screen needs more, so that the visible tiles always stay.
    static qint64 tileBudget();
    static constexpr int kHidePointerMs = 2000;
    static constexpr int kAheadTiles = 1;  // decoded ahead of a pan

    explicit ZoomImage(QWidget* parent);

    // The area the zoomed picture fills, in the parent's coordinates. windowFits: the fitted
    // picture is the window's own (this control sized and placed by the fit); else it is fitted
    // centred in the area and the area around it is black.
    void setArea(QRect area, bool windowFits);
    // The area moved or changed its size (the window was resized): a zoomed view keeps the
    // picture point at its centre there. The window refits a fitted picture itself.
    void followArea(QRect area);
    // After the window has shown a picture fitted: its upright size and how it is turned.
    void pictureShown(QSize upright, int turns);

    const ZoomViewport& viewport() const { return viewport_; }
    bool isZoomed() const { return !viewport_.isFitted(); }

    void zoomIn();
    void zoomOut();
    void actualSize();
    void fit();
    void panStep(int dx, int dy);
    void wheelAt(int angleDelta, QPointF at);
    void toggleAt(QPointF at);
    // Gives the shown picture a view carried over from the one before (ZoomViewport::hold).
    void holdView(const ZoomViewport::Held& view);

    // Hides the mouse pointer after kHidePointerMs without movement (fullscreen).
    void setHidesPointer(bool hides);

    // Whether every tile the view shows has been decoded (the view is sharp). Always for an
    // animation playing, which needs no tiles.
    bool isSharp() const;

    // For an animation's player. Whether the view wants frames of a part of the picture rather
    // than at the fitted size (zoomed, and the fitted pixels do not hold every picture pixel):
    // then `region` (of the upright picture) and `out` (upright) are the part it shows and the
    // size to deliver it at: at the view's scale below 100 %, at 100 % above.
    bool framePart(QRect* region, QSize* out) const;
    // The picture's frames play: no tiles are decoded for it, and shown parts are drawn.
    void setPlaysFrames(bool plays);
    bool playsFrames() const { return playsFrames_; }
    // A frame of part of the picture, turned as shown, and that part (turned picture pixels);
    // drawn over the fitted pixels. Null pixels show the fitted pixels alone.
    void showPart(const QImage& pixels, QRect region);
    const QImage& partPixels() const { return partPixels_; }
    QRect partRegion() const { return partRegion_; }

signals:
    // The view zoomed or panned, or shows another picture.
    void viewChanged();

public:
    const TileLoader& loader() const { return loader_; }
    const TileCache& tiles() const { return cache_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointF inArea(QPointF parentPoint) const { return parentPoint - QPointF(area_.topLeft()); }
    bool showsView() const { return !windowFits_ || !viewport_.isFitted(); }
    bool hasPicture() const { return !header_.size.isEmpty(); }
    // Whether the pixels in hand hold every pixel of the picture, so that tiles would add nothing:
    // they are drawn as they are, and an animation's frames, which replace them, go on zoomed.
    bool pixelsAreWhole() const;
    void changed();
    void requestTiles();
    // Whether the pixels the window decoded for the fit show all that the view shows at least as
    // sharp as it shows them: then no tile is needed (at the fit, as a rule).
    bool fittedPixelsSuffice() const;
    // The tiles the view shows now (none where the fitted pixels suffice), their level, and a
    // tile's key.
    QRect visibleTiles(int* level) const;
    TileKey keyOf(int level, QPoint tile) const;
    void updateCursor();
    void paintView(QPainter& painter);
    void tilesReady(const TileLoader::Tiles& tiles);

    QRect area_;
    bool windowFits_ = true;
    QRect fittedGeometry_;
    Picture header_;  // the shown picture's path and upright size
    ZoomViewport viewport_;
    QRectF lastVisible_;  // the visible part and scale at the last request, for a pan's direction
    double lastScale_ = 0;
    TileCache cache_{tileBudget()};
    TileLoader loader_;
    bool dragging_ = false;
    QPointF dragFrom_;
    bool hidesPointer_ = false;
    bool pointerHidden_ = false;
    QTimer pointerTimer_;
    bool playsFrames_ = false;
    QImage partPixels_;
    QRect partRegion_;
};

}  // namespace quorvane
