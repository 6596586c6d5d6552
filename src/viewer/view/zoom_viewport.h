#pragma once
// The arithmetic of zooming and panning a picture in a view: where the picture lies in the view
// at which scale, without any widget. Positions are the view's logical pixels; a scale is logical
// pixels per picture pixel, so 100 % (one picture pixel per device pixel) is 1 / devicePixelRatio.
//
// The picture opens fitted. Zooming keeps the picture point under a given view point in place:
// the cursor's for the wheel and a double-click, the middle of what the view shows of the picture
// for the keys. It goes down to an eighth of the fit, but not below 32 pixels on the picture's
// longer side (nor above 100 % where the fit enlarges the picture), and never above 20x; a
// scalable (vector) picture has no pixels of its own to run out of and goes up to 20x its fit. A
// picture larger than the view on an axis pans within its edges; a smaller one stays centred on
// that axis. Quarter turns are for viewing: the picture's size swaps and the view fits it again.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace quorvane {

class ZoomViewport {
public:
    // A view carried over to another picture: fitted, or the scale and the picture point at the
    // view's centre as a share of the (turned) picture's width and height.
    struct Held {
        bool fitted = true;
        double scale = 1;
        QPointF centreShare{0.5, 0.5};
        friend bool operator==(const Held&, const Held&) = default;
    };

    static constexpr double kNotchFactor = 1.25;  // one wheel notch, or one + / - key
    static constexpr int kNotchUnits = 120;       // a wheel notch in eighths of a degree
    static constexpr double kMaxZoom = 20;        // device pixels per picture pixel at most
    static constexpr double kMaxFitShare = 20;    // of the fit, the largest zoom of a scalable one
    static constexpr double kPanStep = 0.1;       // an arrow key pans this share of the view
    static constexpr double kMinShare = 1.0 / 8;  // of the fit, the smallest zoom
    static constexpr double kMinSide = 32;        // logical pixels on the longer side at least

    // The view's size and device pixel ratio; a fitted picture is fitted again, any other keeps
    // the picture point at the view's centre there.
    void setView(QSizeF view, qreal devicePixelRatio);
    // A new picture of this upright size, scalable (a vector picture) or not: unturned and fitted.
    void setPicture(QSize upright, bool scalable = false);
    // Where the fitted picture lies when the window places it itself (its top-left corner and
    // size); an empty rectangle fits it centred. Holds until the next picture, turn or view.
    void setFitPlace(QRectF place);

    QSizeF view() const { return view_; }
    QSize upright() const { return upright_; }
    QSize pictureSize() const;            // as shown: turned
    int turns() const { return turns_; }  // quarter turns clockwise, 0..3

    double scale() const { return scale_; }
    double fitScale() const;
    double actualScale() const { return 1.0 / ratio_; }  // 100 %
    double minScale() const;
    double maxScale() const;
    bool isFitted() const { return fitted_; }
    // Whether the picture is larger than the view on some axis, so that it pans.
    bool canPan() const;

    // The whole (turned) picture in view coordinates.
    QRectF pictureRect() const;
    // The part of the turned picture the view shows, in picture pixels.
    QRectF visiblePart() const;
    // The picture point (turned picture pixels) under a view point.
    QPointF pictureAt(QPointF viewPoint) const;

    void fit();
    void zoomAt(double factor, QPointF at);
    void wheel(int angleDelta, QPointF at);  // 120 units are one notch, finer steps in proportion
    void zoomIn();  // + and -: about the middle of what is seen of the picture
    void zoomOut();
    void actualSizeAt(QPointF at);  // 100 % with the picture point at `at` kept in place
    void actualSize();              // 100 % about the middle of what is seen of the picture
    void toggleAt(QPointF at);      // fit <-> 100 % at the point
    void panBy(QPointF delta);      // moves the picture by delta logical pixels
    void panStep(int dx, int dy);   // an arrow key: -1, 0 or 1 each; shows more in that direction
    void turn(int quarters);        // +1 clockwise, -1 counter-clockwise

    // The view as held(); hold() gives the present picture that view: fitted, or the same scale
    // (within the limits) with the same share of the picture at the view's centre, kept inside.
    Held held() const;
    void hold(const Held& view);

private:
    QPointF centre() const { return {view_.width() / 2, view_.height() / 2}; }
    // The middle of the part of the view the picture covers: the picture's middle while it is
    // smaller than the view, the view's centre once it fills it.
    QPointF seenCentre() const;
    void setScaleAt(double scale, QPointF at);
    void keepInside();

    QSizeF view_;
    qreal ratio_ = 1;
    QSize upright_;
    int turns_ = 0;
    bool scalable_ = false;
    double scale_ = 1;
    QPointF offset_;  // the picture's top-left corner in the view
    bool fitted_ = true;
    QRectF fitPlace_;
};

}  // namespace quorvane
