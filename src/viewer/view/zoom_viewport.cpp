/*
 * Holds a picture's place in a view as a scale and a top-left offset, from which the visible part
 * and the point under a position are derived. Zooms about a point end in setScaleAt, which limits
 * the scale, and keepInside then corrects the offset. While fitted, a fit place set from outside
 * overrides both in pictureRect. setView, setPicture and turn clear that place, so setFitPlace
 * must follow them.
 */
#include "viewer/view/zoom_viewport.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
// Scales this close count as the same, so that a zoom back to the fit ends exactly there.
bool same(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(a, b); }
}  // namespace

void ZoomViewport::setView(QSizeF view, qreal devicePixelRatio) {
    // Read before the view changes, since both the centre and the picture's place depend on the
    // old size.
    const QPointF middle = pictureAt(centre());
    view_ = view;
    ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    fitPlace_ = {};
    if (fitted_) return fit();
    scale_ = std::clamp(scale_, minScale(), maxScale());
    offset_ = centre() - middle * scale_;
    keepInside();
}

void ZoomViewport::setPicture(QSize upright, bool scalable) {
    upright_ = upright;
    scalable_ = scalable;
    turns_ = 0;
    fitPlace_ = {};
    fit();
}

void ZoomViewport::setFitPlace(QRectF place) {
    fitPlace_ = place;
    if (fitted_) fit();
}

QSize ZoomViewport::pictureSize() const { return turns_ % 2 ? upright_.transposed() : upright_; }

double ZoomViewport::fitScale() const {
    const QSize picture = pictureSize();
    if (picture.isEmpty() || view_.isEmpty()) return actualScale();
    // The width alone gives the scale, so the place must have the turned picture's proportions.
    if (!fitPlace_.isEmpty()) return fitPlace_.width() / picture.width();
    return std::min(view_.width() / picture.width(), view_.height() / picture.height());
}

double ZoomViewport::minScale() const {
    // 100 % stays within reach where the fit enlarges the picture.
    const double smallest = std::min(fitScale(), actualScale());
    const QSize picture = pictureSize();
    const int longer = std::max(picture.width(), picture.height());
    if (longer <= 0) return smallest;
    // A 1600 x 900 picture in an 800 x 600 view at ratio 1 fits at 0.5 and goes down to 0.0625, as
    // 32 / 1600 is less. A 16 x 16 one fits at 37.5, and 100 % is its limit.
    return std::min(smallest, std::max(fitScale() * kMinShare, kMinSide / longer));
}

// Never below the fit, even where that exceeds 20x, so minScale stays at or under it as std::clamp
// requires.
double ZoomViewport::maxScale() const {
    if (scalable_) return fitScale() * kMaxFitShare;
    return std::max(fitScale(), kMaxZoom / ratio_);
}

bool ZoomViewport::canPan() const {
    const QSizeF shown = QSizeF(pictureSize()) * scale_;
    return shown.width() > view_.width() + 1e-6 || shown.height() > view_.height() + 1e-6;
}

QRectF ZoomViewport::pictureRect() const {
    if (fitted_ && !fitPlace_.isEmpty()) return fitPlace_;
    return {offset_, QSizeF(pictureSize()) * scale_};
}

QRectF ZoomViewport::visiblePart() const {
    const QRectF shown = pictureRect() & QRectF(QPointF(), view_);
    if (shown.isEmpty()) return {};
    return {pictureAt(shown.topLeft()), pictureAt(shown.bottomRight())};
}

QPointF ZoomViewport::pictureAt(QPointF viewPoint) const {
    const QRectF rect = pictureRect();
    // Taken from the rectangle rather than scale_, so that it also holds for a fit place. Without
    // a picture the width is 0 and the result is the origin.
    const double s = rect.width() / std::max(1, pictureSize().width());
    return s > 0 ? (viewPoint - rect.topLeft()) / s : QPointF();
}

void ZoomViewport::fit() {
    fitted_ = true;
    scale_ = fitScale();
    offset_ = fitPlace_.isEmpty() ? QPointF() : fitPlace_.topLeft();
    // A given place is kept as it is; keepInside would centre it.
    if (fitPlace_.isEmpty()) keepInside();
}

// For a 1600 x 1200 picture fitted at 0.5 in an 800 x 600 view, 100 % at (400, 300) finds picture
// point (800, 600) and sets the offset to (-400, -300).
void ZoomViewport::setScaleAt(double scale, QPointF at) {
    scale = std::clamp(scale, minScale(), maxScale());
    if (same(scale, fitScale())) return fit();
    const QPointF point = pictureAt(at);  // from where the picture lies now, fitted or not
    fitted_ = false;
    scale_ = scale;
    offset_ = at - point * scale_;
    keepInside();
}

void ZoomViewport::zoomAt(double factor, QPointF at) { setScaleAt(scale_ * factor, at); }

void ZoomViewport::wheel(int angleDelta, QPointF at) {
    // The power makes fine steps add up: two of 60 units multiply to one notch, and a negative
    // delta undoes its positive.
    zoomAt(std::pow(kNotchFactor, double(angleDelta) / kNotchUnits), at);
}

QPointF ZoomViewport::seenCentre() const {
    const QRectF seen = pictureRect() & QRectF(QPointF(), view_);
    return seen.isEmpty() ? centre() : seen.center();
}

void ZoomViewport::zoomIn() { zoomAt(kNotchFactor, seenCentre()); }

void ZoomViewport::zoomOut() { zoomAt(1 / kNotchFactor, seenCentre()); }

void ZoomViewport::actualSizeAt(QPointF at) { setScaleAt(actualScale(), at); }

void ZoomViewport::actualSize() { actualSizeAt(seenCentre()); }

void ZoomViewport::toggleAt(QPointF at) {
    if (fitted_)
        actualSizeAt(at);
    else
        fit();
}

void ZoomViewport::panBy(QPointF delta) {
    if (fitted_) return;
    offset_ += delta;
    keepInside();
}

void ZoomViewport::panStep(int dx, int dy) {
    // The picture moves against the step: dx = 1 in a view 800 wide shifts it 80 pixels left,
    // showing more on the right.
    panBy({-dx * kPanStep * view_.width(), -dy * kPanStep * view_.height()});
}

void ZoomViewport::turn(int quarters) {
    turns_ = ((turns_ + quarters) % 4 + 4) % 4;
    fitPlace_ = {};
    fit();
}

ZoomViewport::Held ZoomViewport::held() const {
    const QSize picture = pictureSize();
    if (fitted_ || picture.isEmpty()) return {};
    const QPointF middle = pictureAt(centre());
    // A share, not pixels, so that it carries over to a picture of another size.
    return {false, scale_, {middle.x() / picture.width(), middle.y() / picture.height()}};
}

void ZoomViewport::hold(const Held& view) {
    const QSize picture = pictureSize();
    if (view.fitted || picture.isEmpty()) return fit();
    // The limits are this picture's own, so the held scale may change here.
    const double scale = std::clamp(view.scale, minScale(), maxScale());
    if (same(scale, fitScale())) return fit();
    fitted_ = false;
    scale_ = scale;
    const QPointF middle(view.centreShare.x() * picture.width(),
                         view.centreShare.y() * picture.height());
    offset_ = centre() - middle * scale_;
    keepInside();
}

// A picture 1000 wide in a view of 800 may have offsets from -200 to 0, leaving no gap at either
// edge; one 600 wide is put at 100.
void ZoomViewport::keepInside() {
    const QSizeF shown = QSizeF(pictureSize()) * scale_;
    const auto axis = [](double offset, double shown, double view) {
        if (shown <= view) return (view - shown) / 2;  // smaller: centred
        return std::clamp(offset, view - shown, 0.0);
    };
    offset_ = {axis(offset_.x(), shown.width(), view_.width()),
               axis(offset_.y(), shown.height(), view_.height())};
}

}  // namespace quorvane
