#include "viewer/view/zoom_image.h"

#include <QGuiApplication>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "viewer/view/tile_grid.h"
#include "viewer/view/turning.h"

namespace quorvane {

namespace {

// Draws the part `from` (picture pixels) of a picture whose pixels are `pixels`, where the whole
// picture lies at `whole` (view coordinates, `scale` view pixels per picture pixel); only what
// lies inside `clip` is drawn.
void drawPart(QPainter& painter, const QImage& pixels, QRectF from, QRectF whole, double scale,
              QRectF clip) {
    const QRectF target(whole.topLeft() + from.topLeft() * scale, from.size() * scale);
    const QRectF shown = target & clip;
    if (shown.isEmpty() || pixels.isNull()) return;
    const double px = pixels.width() / target.width();
    const double py = pixels.height() / target.height();
    const QRectF source((shown.x() - target.x()) * px, (shown.y() - target.y()) * py,
                        shown.width() * px, shown.height() * py);
    painter.drawImage(shown, pixels, source);
}

}  // namespace

qint64 ZoomImage::tileBudget() {
    // 96 tiles: more than twice what a view on a 1280 x 1024 screen touches (7 x 6, a tile more
    // in each direction), so the view, a pan's tiles ahead and parts just seen stay.
    constexpr qint64 kSmallest = qint64(24) << 20;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return kSmallest;
    const QSize pixels = screen->size() * screen->devicePixelRatio();
    // A view not aligned to the grid touches one tile more in each direction.
    const qint64 tiles = qint64(pixels.width() / tile_grid::kTileSize + 2) *
                         (pixels.height() / tile_grid::kTileSize + 2);
    return std::max(kSmallest, 2 * tiles * tile_grid::kTileSize * tile_grid::kTileSize * 4);
}

ZoomImage::ZoomImage(QWidget* parent)
    : ImageControl(parent), loader_([this](const TileLoader::Tiles& tiles) { tilesReady(tiles); }) {
    pointerTimer_.setSingleShot(true);
    pointerTimer_.setInterval(kHidePointerMs);
    connect(&pointerTimer_, &QTimer::timeout, this, [this] {
        pointerHidden_ = true;
        updateCursor();
    });
    // Another picture: until its player tells it plays, tiles show it.
    connect(this, &ImageControl::pictureChanged, this, [this] {
        playsFrames_ = false;
        partPixels_ = {};
        partRegion_ = {};
    });
}

void ZoomImage::setArea(QRect area, bool windowFits) {
    area_ = area;
    windowFits_ = windowFits;
}

void ZoomImage::followArea(QRect area) {
    if (area == area_) return;
    area_ = area;
    if (!hasPicture() || viewport_.isFitted()) return;
    viewport_.setView(QSizeF(area_.size()), devicePixelRatioF());
    // Until the window fits the picture anew, the fit is where it hangs now.
    if (windowFits_) viewport_.setFitPlace(QRectF(QPointF(), QSizeF(fittedGeometry_.size())));
    changed();
}

void ZoomImage::pictureShown(QSize upright, int turns) {
    fittedGeometry_ = QRect(area_.topLeft(), size());
    header_ = Picture{picture().path, upright, {}, {}};
    header_.scalable = picture().scalable;
    viewport_.setView(QSizeF(area_.size()), devicePixelRatioF());
    viewport_.setPicture(upright, header_.scalable);
    viewport_.turn(turns);
    if (windowFits_) viewport_.setFitPlace(QRectF(QPointF(), QSizeF(size())));
    changed();
}

void ZoomImage::changed() {
    const bool view = showsView();
    setGeometry(view ? area_ : fittedGeometry_);
    if (view && hasPicture())
        requestTiles();
    else
        loader_.cancel();
    updateCursor();
    update();
    emit viewChanged();
}

bool ZoomImage::framePart(QRect* region, QSize* out) const {
    // A picture set and not yet shown has the view of the one before.
    const Picture& shown = picture();
    if (!hasPicture() || shown.path != header_.path || shown.size != viewport_.upright() ||
        turning::normalised(shown.turns) != viewport_.turns())
        return false;
    if (viewport_.isFitted() || pixelsAreWhole()) return false;
    const QSize turned = viewport_.pictureSize();
    const QRect part = viewport_.visiblePart().toAlignedRect() & QRect(QPoint(), turned);
    if (part.isEmpty()) return false;
    const double scale = std::min(1.0, viewport_.scale() * devicePixelRatioF());
    const QSize size(std::max(1, int(std::lround(part.width() * scale))),
                     std::max(1, int(std::lround(part.height() * scale))));
    *region = turning::toUpright(part, viewport_.upright(), viewport_.turns());
    *out = turning::turnedSize(size, viewport_.turns());
    return true;
}

void ZoomImage::setPlaysFrames(bool plays) {
    playsFrames_ = plays;
    if (plays) loader_.cancel();
    update();
}

void ZoomImage::showPart(const QImage& pixels, QRect region) {
    partPixels_ = pixels;
    partRegion_ = pixels.isNull() ? QRect() : region;
    update();
}

bool ZoomImage::fittedPixelsSuffice() const {
    const Picture& shown = picture();
    if (shown.pixels.isNull() || shown.size != viewport_.pictureSize()) return false;
    // A hair of tolerance for the view's arithmetic and the fit's rounding to whole pixels.
    const QRectF region(shown.shownRegion());
    if (!region.adjusted(-0.5, -0.5, 0.5, 0.5).contains(viewport_.visiblePart())) return false;
    const double needed = viewport_.scale() * devicePixelRatioF();
    return shown.pixels.width() + 1 >= region.width() * needed &&
           shown.pixels.height() + 1 >= region.height() * needed;
}

QRect ZoomImage::visibleTiles(int* level) const {
    *level = tile_grid::levelFor(viewport_.scale() * devicePixelRatioF(), header_.scalable);
    if (fittedPixelsSuffice()) return {};
    return tile_grid::tilesCovering(viewport_.visiblePart(), viewport_.pictureSize(), *level);
}

TileKey ZoomImage::keyOf(int level, QPoint tile) const {
    return {header_.path, viewport_.turns(), level, tile};
}

bool ZoomImage::pixelsAreWhole() const {
    // A scalable picture is drawn anew for any zoom beyond the pixels it has.
    const Picture& shown = picture();
    return !shown.scalable && shown.region.isEmpty() &&
           shown.pixels.size() == viewport_.pictureSize();
}

void ZoomImage::requestTiles() {
    if (pixelsAreWhole() || playsFrames_) return loader_.cancel();
    // While the view pans at one scale, one tile more is decoded ahead in the direction it
    // moves, so that the next pan steps find theirs decoded. The missing tiles are then a strip
    // at the view's edge, and the rows above it are read for them anyway: the tile ahead costs
    // little. A zoom decodes what it shows and no more, to be sharp soonest; so does a jump to a
    // part that shares no tile with the view before, whose next step is anyone's guess.
    const QRectF visible = viewport_.visiblePart();
    const QSize turned = viewport_.pictureSize();
    int level = 0;
    const QRect range = visibleTiles(&level);
    QMargins ahead;
    if (viewport_.scale() == lastScale_ &&
        tile_grid::tilesCovering(lastVisible_, turned, level).intersects(range)) {
        ahead = QMargins(visible.left() < lastVisible_.left() ? kAheadTiles : 0,
                         visible.top() < lastVisible_.top() ? kAheadTiles : 0,
                         visible.right() > lastVisible_.right() ? kAheadTiles : 0,
                         visible.bottom() > lastVisible_.bottom() ? kAheadTiles : 0);
    }
    lastVisible_ = visible;
    lastScale_ = viewport_.scale();

    QRect missing;
    int kept = 0;  // the tiles shown that are decoded: found, so used last
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int column = range.left(); column <= range.right(); ++column) {
            if (cache_.find(keyOf(level, {column, row})))
                ++kept;
            else
                missing |= QRect(column, row, 1, 1);
        }
    }
    if (missing.isEmpty()) return loader_.cancel();
    // Left out where the tiles would take much of the cache, which must keep the visible ones.
    const QRect all = tile_grid::tilesCovering(QRectF(QPointF(), QSizeF(turned)), turned, level);
    const QRect wide = missing.marginsAdded(ahead) & all;
    const qint64 tileBytes = qint64(tile_grid::kTileSize) * tile_grid::kTileSize * 4;
    const bool fits = qint64(wide.width()) * wide.height() * tileBytes <= cache_.budget() / 2;
    const QRect requested = fits ? wide : missing;
    cache_.makeRoom(qint64(requested.width()) * requested.height() * tileBytes, kept);
    loader_.request(header_, viewport_.turns(), level, requested);
}

bool ZoomImage::isSharp() const {
    if (!showsView() || !hasPicture() || pixelsAreWhole() || playsFrames_) return true;
    int level = 0;
    const QRect range = visibleTiles(&level);
    for (int row = range.top(); row <= range.bottom(); ++row)
        for (int column = range.left(); column <= range.right(); ++column)
            if (!cache_.contains(keyOf(level, {column, row}))) return false;
    return true;
}

void ZoomImage::tilesReady(const TileLoader::Tiles& tiles) {
    for (const auto& [key, image] : tiles) cache_.insert(key, image);
    update();
}

void ZoomImage::zoomIn() {
    if (!hasPicture()) return;
    viewport_.zoomIn();
    changed();
}

void ZoomImage::zoomOut() {
    if (!hasPicture()) return;
    viewport_.zoomOut();
    changed();
}

void ZoomImage::actualSize() {
    if (!hasPicture()) return;
    viewport_.actualSize();
    changed();
}

void ZoomImage::fit() {
    if (!hasPicture()) return;
    viewport_.fit();
    changed();
}

void ZoomImage::panStep(int dx, int dy) {
    if (!hasPicture()) return;
    viewport_.panStep(dx, dy);
    changed();
}

void ZoomImage::wheelAt(int angleDelta, QPointF at) {
    if (!hasPicture() || angleDelta == 0) return;
    viewport_.wheel(angleDelta, inArea(at));
    changed();
}

void ZoomImage::toggleAt(QPointF at) {
    if (!hasPicture()) return;
    viewport_.toggleAt(inArea(at));
    changed();
}

void ZoomImage::holdView(const ZoomViewport::Held& view) {
    if (!hasPicture()) return;
    viewport_.hold(view);
    changed();
}

void ZoomImage::setHidesPointer(bool hides) {
    hidesPointer_ = hides;
    pointerHidden_ = false;
    setMouseTracking(hides);
    if (hides)
        pointerTimer_.start();
    else
        pointerTimer_.stop();
    updateCursor();
}

void ZoomImage::updateCursor() {
    if (pointerHidden_)
        setCursor(Qt::BlankCursor);
    else if (dragging_)
        setCursor(Qt::ClosedHandCursor);
    else if (!viewport_.isFitted() && viewport_.canPan())
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void ZoomImage::paintEvent(QPaintEvent* event) {
    // A part of a zoomed animation's frame may still be due back at the fit: drawn as zoomed.
    if (!showsView() && partPixels_.isNull()) return ImageControl::paintEvent(event);
    QPainter painter(this);
    paintView(painter);
}

void ZoomImage::paintView(QPainter& painter) {
    painter.fillRect(rect(), windowFits_ ? palette().window() : QBrush(Qt::black));
    const Picture& shown = picture();  // as fitted, turned
    if (!hasPicture() || shown.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    QRectF whole = viewport_.pictureRect();
    // On whole device pixels, so that at 100 % each picture pixel is exactly one.
    whole.moveTopLeft(QPointF(std::round(whole.x() * ratio), std::round(whole.y() * ratio)) /
                      ratio);
    const double scale = whole.width() / shown.size.width();
    const double deviceScale = scale * ratio;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, deviceScale < 1 - 1e-9);
    const QRectF clip(rect());
    drawPart(painter, screenPixels(), QRectF(shown.shownRegion()), whole, scale, clip);
    if (!partPixels_.isNull())
        drawPart(painter, partPixels_, QRectF(partRegion_), whole, scale, clip);
    if (pixelsAreWhole() || playsFrames_) return;

    int level = 0;
    const QRect range = visibleTiles(&level);
    const QSize turned = viewport_.pictureSize();
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int column = range.left(); column <= range.right(); ++column) {
            const QImage* tile = cache_.find(keyOf(level, {column, row}));
            if (!tile) continue;
            drawPart(painter, *tile, QRectF(tile_grid::tileRect({column, row}, turned, level)),
                     whole, scale, clip);
        }
    }
}

void ZoomImage::wheelEvent(QWheelEvent* event) {
    wheelAt(event->angleDelta().y(), mapToParent(event->position()));
    event->accept();
}

void ZoomImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || viewport_.isFitted() || !viewport_.canPan())
        return ImageControl::mousePressEvent(event);
    dragging_ = true;
    dragFrom_ = event->globalPosition();
    updateCursor();
}

void ZoomImage::mouseMoveEvent(QMouseEvent* event) {
    if (hidesPointer_) {
        pointerHidden_ = false;
        pointerTimer_.start();
        if (!dragging_) updateCursor();
    }
    if (!dragging_) return ImageControl::mouseMoveEvent(event);
    const QPointF to = event->globalPosition();
    viewport_.panBy(to - std::exchange(dragFrom_, to));
    changed();
}

void ZoomImage::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return ImageControl::mouseReleaseEvent(event);
    dragging_ = false;
    updateCursor();
}

void ZoomImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return ImageControl::mouseDoubleClickEvent(event);
    dragging_ = false;
    toggleAt(mapToParent(event->position()));
}

}  // namespace quorvane
