// The zoom arithmetic: the point under the cursor stays put, the limits, the pan bounds and the
// quarter turns, on a view of 800 x 600 logical pixels.
#include "viewer/view/zoom_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

// Checks the viewport's numbers without any window or picture file. Most tests run a table of
// cases, each with a fresh viewport from viewOf, so no zoom or pan carries over from one case to
// the next. A viewport gets its view and picture first, then a zoom, pan, turn or resize, and the
// resulting scale and rectangle are compared with values worked out by hand. Where a point should
// stay put, the picture point there is read before the action and again after it.
constexpr double kNear = 1e-6;

// Comes back fitted, as a new picture does. Unless told otherwise the view is 800 x 600 with one
// device pixel per logical pixel.
ZoomViewport viewOf(QSize picture, qreal ratio = 1, QSizeF view = {800, 600}) {
    ZoomViewport zoom;
    zoom.setView(view, ratio);
    zoom.setPicture(picture);
    return zoom;
}

// Compares each coordinate by itself, and a failure does not end the test, so the remaining cases
// still run.
void expectNear(QPointF a, QPointF b, const char* what) {
    EXPECT_NEAR(a.x(), b.x(), 1e-6) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-6) << what;
}

TEST(ZoomViewport, OpensFittedAndCentred) {
    struct Case {
        const char* what;
        QSize picture;
        double scale;
        QRectF rect;
    } cases[] = {
        {"wider than the view: fitted to its width", {1600, 600}, 0.5, {0, 150, 800, 300}},
        {"taller: fitted to its height", {1000, 2000}, 0.3, {250, 0, 300, 600}},
        {"smaller than the view: enlarged to fit", {200, 100}, 4, {0, 100, 800, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZoomViewport zoom = viewOf(c.picture);
        EXPECT_TRUE(zoom.isFitted());
        // The smaller of the two ratios decides. For 1600 x 600 they are 0.5 and 1, so the picture
        // becomes 800 x 300 and the 300 pixels left over are shared as 150 above and below.
        EXPECT_NEAR(zoom.scale(), c.scale, kNear);
        EXPECT_EQ(zoom.pictureRect(), c.rect);
        EXPECT_FALSE(zoom.canPan());
    }
}

TEST(ZoomViewport, WheelKeepsThePicturePointUnderTheCursor) {
    struct Case {
        const char* what;
        int delta;
        QPointF at;
        // 1.25 to the power of delta / 120: 240 gives 1.5625, and 30 gives about 1.057, so four
        // fine steps equal one notch.
        double factor;  // of the scale
    } cases[] = {
        {"one notch up zooms in by 1.25", 120, {100, 200}, 1.25},
        {"two notches at once", 240, {700, 50}, 1.5625},
        {"a touchpad's fine step in proportion", 30, {400, 300}, std::pow(1.25, 0.25)},
        {"at the picture's corner", 120, {0, 0}, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport zoom = viewOf({4000, 3000});
        zoom.actualSize();
        // At 50 % the picture is 2000 x 1500 and covers the view with room to spare. No edge then
        // forces the picture to move, which would shift the point under the cursor.
        zoom.zoomAt(0.5, {400, 300});  // 50 %: room to zoom either way, and panned
        const double before = zoom.scale();
        const QPointF point = zoom.pictureAt(c.at);
        zoom.wheel(c.delta, c.at);
        EXPECT_NEAR(zoom.scale(), before * c.factor, kNear);
        expectNear(zoom.pictureAt(c.at), point, "the point under the cursor moved");
    }
}

TEST(ZoomViewport, ZoomingBackToTheFitStopsThereAndOutGoesOnBelowIt) {
    ZoomViewport zoom = viewOf({4000, 3000});
    // Away from the centre on purpose: back at the fit the picture must lie where it lay before,
    // wherever the cursor is.
    const QPointF at(123, 456);
    // From the fit of 0.2 to 0.25. One notch back gives 0.2 again, which must count as fitted.
    zoom.wheel(120, at);
    EXPECT_FALSE(zoom.isFitted());
    EXPECT_TRUE(zoom.canPan());
    zoom.wheel(-120, at);
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_EQ(zoom.pictureRect(), QRectF(0, 0, 800, 600));
    // Thirty notches ask for far less than the least scale, 0.2 / 8 = 0.025. At that scale the
    // picture is 100 x 75, which leaves 350 and 262.5 pixels on each side.
    zoom.wheel(-120 * 30, at);  // down to an eighth of the fit, centred in the view
    EXPECT_FALSE(zoom.isFitted());
    EXPECT_NEAR(zoom.scale(), 0.2 / 8, kNear);
    EXPECT_EQ(zoom.pictureRect(), QRectF(350, 262.5, 100, 75));
    zoom.fit();
    EXPECT_EQ(zoom.pictureRect(), QRectF(0, 0, 800, 600));
}

TEST(ZoomViewport, LimitsFollowTheFitAnd100PercentInDevicePixels) {
    struct Case {
        const char* what;
        QSize picture;
        qreal ratio;
        double min, actual, max;  // scales in logical pixels per picture pixel
        // The last case alone sets a view of its own.
        QSizeF view = {800, 600};
    } cases[] = {
        {"large picture: from an eighth of the fit to 20x", {8000, 6000}, 1, 0.1 / 8, 1, 20},
        {"small picture: down to 100 % below the fit", {80, 60}, 1, 1, 1, 20},
        {"tiny picture whose fit passes 20x", {8, 6}, 1, 1, 1, 100},
        {"double-density screen: 100 % is half a logical pixel", {8000, 6000}, 2, 0.1 / 8, 0.5, 10},
        {"double density, small picture", {200, 150}, 2, 0.5, 0.5, 10},
        {"small view: no less than 32 pixels on the longer side",
         {4000, 3000},
         1,
         32.0 / 4000,
         1,
         20,
         {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport zoom = viewOf(c.picture, c.ratio, c.view);
        // An eighth of the fit, but not so small that the longer side falls below 32 pixels, and
        // not above 100 %. For 4000 x 3000 in 200 x 150 an eighth of 0.05 would leave 25 pixels,
        // so 32 / 4000 holds. For 80 x 60 an eighth of 10 is 1.25, so 100 % holds.
        EXPECT_NEAR(zoom.minScale(), c.min, kNear);
        EXPECT_NEAR(zoom.actualScale(), c.actual, kNear);
        // Twenty times 100 %, or the fit where that is larger: 8 x 6 pixels fit at 100, above the
        // 20 allowed otherwise.
        EXPECT_NEAR(zoom.maxScale(), c.max, kNear);
        // A hundred notches overshoot by far, so the scale must end exactly on the limit. The way
        // back down goes past the fit in one movement and does not stop there.
        zoom.wheel(120 * 100, {10, 10});
        EXPECT_NEAR(zoom.scale(), c.max, kNear);
        zoom.wheel(-120 * 100, {10, 10});
        EXPECT_NEAR(zoom.scale(), c.min, kNear);
    }
}

TEST(ZoomViewport, AScalablePictureZoomsTo20TimesItsFitWhatever100PercentIs) {
    struct Case {
        const char* what;
        QSize picture;
        qreal ratio;
        double fit;
    } cases[] = {
        {"small drawing, fitted larger", {80, 60}, 1, 10},
        {"large drawing", {8000, 6000}, 1, 0.1},
        {"double density", {200, 150}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport zoom;
        zoom.setView({800, 600}, c.ratio);
        // The second argument marks the picture as scalable. Its upper limit then comes from the
        // fit: 80 x 60 fits at 10 and may go to 200, where a picture of pixels would stop at 20.
        zoom.setPicture(c.picture, true);
        EXPECT_NEAR(zoom.fitScale(), c.fit, kNear);
        EXPECT_NEAR(zoom.maxScale(), 20 * c.fit, kNear);
        zoom.wheel(120 * 100, {10, 10});
        EXPECT_NEAR(zoom.scale(), 20 * c.fit, kNear);
    }
}

TEST(ZoomViewport, KeysZoomAboutTheCentreAndDoubleClickTogglesAtThePoint) {
    ZoomViewport zoom = viewOf({4000, 3000});
    // One point serves for both keys, as each starts from the fit.
    const QPointF middle = zoom.pictureAt({400, 300});
    zoom.zoomIn();
    EXPECT_NEAR(zoom.scale(), 0.25, kNear);
    expectNear(zoom.pictureAt({400, 300}), middle, "+ keeps the centre");
    zoom.zoomOut();
    EXPECT_TRUE(zoom.isFitted());
    zoom.actualSize();
    EXPECT_NEAR(zoom.scale(), 1, kNear);
    expectNear(zoom.pictureAt({400, 300}), middle, "1 keeps the centre");
    zoom.fit();
    EXPECT_TRUE(zoom.isFitted());

    // Off the centre, so that a toggle about the centre would be noticed. The point is (400, 2500)
    // in the picture, far enough from its edges for the view to keep it in place at 100 %.
    const QPointF at(80, 500);
    const QPointF point = zoom.pictureAt(at);
    zoom.toggleAt(at);
    EXPECT_NEAR(zoom.scale(), 1, kNear);
    expectNear(zoom.pictureAt(at), point, "double-click keeps the clicked point");
    // From 100 % the same call goes back to the fit.
    zoom.toggleAt(at);
    EXPECT_TRUE(zoom.isFitted());
}

TEST(ZoomViewport, PansWithinThePicturesEdgesAndCentresASmallerAxis) {
    struct Case {
        const char* what;
        QPointF drag;
        QPointF topLeft;  // of the picture afterwards
    } cases[] = {
        {"drag right and down from the middle", {100, 50}, {-1500, 175}},
        {"far to the top-left stops at the picture's corner", {5000, 5000}, {0, 175}},
        {"far to the bottom-right stops at its other corner", {-9000, -9000}, {-3200, 175}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It starts at (-1600, 175). A drag by 100 moves it to -1500. To the right it stops at 0
        // and to the left at 800 - 4000 = -3200. The height of 250 fits into 600, so the vertical
        // part of each drag is ignored and 175 stays.
        ZoomViewport zoom = viewOf({4000, 250});  // 100 %: wider than the view, not as tall
        zoom.actualSize();
        zoom.panBy(c.drag);
        EXPECT_EQ(zoom.pictureRect().topLeft(), c.topLeft);
        EXPECT_EQ(zoom.pictureRect().size(), QSizeF(4000, 250));
    }
    ZoomViewport fitted = viewOf({4000, 3000});
    fitted.panBy({50, 50});
    EXPECT_EQ(fitted.pictureRect(), QRectF(0, 0, 800, 600)) << "the fitted picture does not pan";
}

TEST(ZoomViewport, ArrowKeysPanATenthOfTheView) {
    ZoomViewport zoom = viewOf({4000, 3000});
    zoom.actualSize();
    const QPointF start = zoom.pictureRect().topLeft();
    // A tenth of 800 is 80 and a tenth of 600 is 60. The step names the direction of looking, so
    // the picture moves the other way.
    zoom.panStep(1, 0);  // right: the picture moves left
    expectNear(zoom.pictureRect().topLeft(), start + QPointF(-80, 0), "right");
    zoom.panStep(0, -1);  // up
    expectNear(zoom.pictureRect().topLeft(), start + QPointF(-80, 60), "up");
    // At 100 % the visible part, in picture pixels, is as large as the view itself.
    EXPECT_EQ(zoom.visiblePart().size(), QSizeF(800, 600));
}

TEST(ZoomViewport, QuarterTurnsSwapTheSizeAndFitAgain) {
    struct Case {
        const char* what;
        int quarters;
        int turns;
        QSize shown;
        QRectF rect;
    } cases[] = {
        {"clockwise: portrait becomes landscape", 1, 1, {2000, 1000}, {0, 100, 800, 400}},
        {"counter-clockwise", -1, 3, {2000, 1000}, {0, 100, 800, 400}},
        {"half a turn keeps the size", 2, 2, {1000, 2000}, {250, 0, 300, 600}},
        {"a full turn is upright again", 4, 0, {1000, 2000}, {250, 0, 300, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport zoom = viewOf({1000, 2000});
        // Zoomed before turning, so that the fit afterwards is the turn's doing.
        zoom.wheel(240, {10, 10});
        for (int i = 0; i < std::abs(c.quarters); ++i) zoom.turn(c.quarters > 0 ? 1 : -1);
        // Quarters are counted clockwise from 0 to 3, so one step back from upright is 3 and four
        // steps forward are 0.
        EXPECT_EQ(zoom.turns(), c.turns);
        EXPECT_EQ(zoom.pictureSize(), c.shown);
        EXPECT_TRUE(zoom.isFitted());
        // Turned, 2000 x 1000 fits at 0.4 as 800 x 400, with 100 pixels above and below.
        EXPECT_EQ(zoom.pictureRect(), c.rect);
    }
    ZoomViewport zoom = viewOf({1000, 2000});
    zoom.turn(1);
    // Set on a viewport that is already turned, which the cases above do not try.
    zoom.setPicture({640, 480});
    EXPECT_EQ(zoom.turns(), 0) << "a new picture starts upright";
}

TEST(ZoomViewport, TheWindowsOwnFitPlaceHoldsUntilTheFirstZoom) {
    ZoomViewport zoom = viewOf({640, 480});
    const QRectF place(0, 0, 755, 567);  // hanging from the top-left corner, as the window fits
    // Takes the place of the centred fit, which for 640 x 480 would fill the 800 x 600 view.
    zoom.setFitPlace(place);
    EXPECT_EQ(zoom.pictureRect(), place);
    const QPointF at(300, 200);
    const QPointF point = zoom.pictureAt(at);
    zoom.wheel(120, at);
    // The scale comes from the place's width, 755 / 640 or about 1.18. The place is in whole
    // pixels, so its height would give a slightly different value.
    EXPECT_NEAR(zoom.scale(), 755.0 / 640 * 1.25, kNear);
    expectNear(zoom.pictureAt(at), point, "the first zoom starts from where the picture lay");
    zoom.fit();
    // Back to the given place, not to a centred fit.
    EXPECT_EQ(zoom.pictureRect(), place);
}

// The keys keep the middle of what is seen of the picture: with the fitted picture hanging from
// the view's top-left corner that is the picture's middle, so 1 on a square picture in a wide
// view shows the picture's middle, not a part to its right. An axis on which the picture stays
// smaller than the view centres it, as always.
TEST(ZoomViewport, KeysZoomAboutTheMiddleOfWhatIsSeenOfThePicture) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        void (*zoom)(ZoomViewport&);
        QPointF middle;  // where the picture's middle is in the view afterwards
    } cases[] = {
        {"+: kept down, centred across", [](ZoomViewport& zoom) { zoom.zoomIn(); }, {426, 283.5}},
        {"-: centred both ways", [](ZoomViewport& zoom) { zoom.zoomOut(); }, {426, 283.5}},
        {"1: kept", [](ZoomViewport& zoom) { zoom.actualSize(); }, {283.5, 283.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport zoom = viewOf({32768, 32768}, 1, {852, 567});
        // The fitted square takes the left 567 of 852 pixels, so its middle is at 283.5 and the
        // view's at 426. One step up makes it about 709: taller than the view, so its middle stays
        // at 283.5 downwards, yet narrower, so it is centred at 426 across. One step down leaves
        // about 454, centred both ways.
        zoom.setFitPlace({0, 0, 567, 567});
        c.zoom(zoom);
        expectNear(zoom.pictureAt(c.middle), {16384, 16384}, "the picture's middle moved");
    }
    // Once the picture fills the view, the view's centre stays.
    ZoomViewport zoom = viewOf({32768, 32768}, 1, {852, 567});
    // Now the picture covers the whole view, and the middle of what is seen is the view's own
    // centre.
    zoom.actualSize();
    const QPointF centre = zoom.pictureAt({426, 283.5});
    zoom.zoomIn();
    expectNear(zoom.pictureAt({426, 283.5}), centre, "+ at 100 % moved the view's centre");
}

TEST(ZoomViewport, AResizedViewRefitsAFittedPictureAndKeepsAZoomedCentre) {
    ZoomViewport zoom = viewOf({4000, 3000});
    zoom.setView({1600, 1200}, 1);
    EXPECT_EQ(zoom.pictureRect(), QRectF(0, 0, 1600, 1200));
    // Zooms about a point off the centre, so the middle read next is not the picture's middle:
    // (200, 300) is picture point (500, 750) at the fit of 0.4, which puts (1100, 1050) at the
    // view's centre.
    zoom.actualSizeAt({200, 300});
    const QPointF middle = zoom.pictureAt({800, 600});
    // Half the size each way. Keeping the picture's corner in place instead would move another
    // point to the centre.
    zoom.setView({800, 600}, 1);
    expectNear(zoom.pictureAt({400, 300}), middle, "the centre stays");
}

TEST(ZoomViewport, AHeldViewKeepsScaleAndTheCentresShareOnAPictureOfAnotherSize) {
    struct Case {
        const char* what;
        QSize from, to;
        QPointF centre;          // the picture point at the view's centre on `from`, before
        double scale;            // asked on `to`
        QPointF expectedCentre;  // on `to`, after
    } cases[] = {
        {"the same size: the same point", {1600, 1200}, {1600, 1200}, {400, 300}, 1, {400, 300}},
        {"twice the size: the same share", {1600, 1200}, {3200, 2400}, {400, 900}, 1, {800, 1800}},
        {"portrait after landscape", {1600, 1200}, {1200, 1600}, {800, 600}, 1, {600, 800}},
        {"a share near an edge is kept inside the picture",
         {1600, 1200},
         {1000, 800},
         {1200, 900},
         1,
         {600, 500}},
        {"a picture too small to pan stays centred",
         {1600, 1200},
         {400, 300},
         {400, 300},
         1,
         {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomViewport from = viewOf(c.from);
        from.actualSizeAt({400, 300});
        // Works out the drag that brings the wanted point to the view's centre. For (400, 900) the
        // picture's corner must go to (0, -600), from (-400, -300) after the zoom, so the drag is
        // (400, -300). The wanted points lie within the pan bounds, and the next check confirms
        // it.
        from.panBy(QPointF(400, 300) - from.pictureRect().topLeft() - c.centre);
        expectNear(from.pictureAt({400, 300}), c.centre, "the centre before");
        const ZoomViewport::Held held = from.held();
        EXPECT_FALSE(held.fitted);
        EXPECT_NEAR(held.scale, 1, kNear);

        ZoomViewport to = viewOf(c.to);
        // The receiving viewport is fitted with its own picture first. Holding must replace that
        // fit even where the held scale is below it, as for 400 x 300, which fits at 2.
        to.hold(held);
        EXPECT_FALSE(to.isFitted());
        EXPECT_NEAR(to.scale(), c.scale, kNear);
        // Near an edge the bounds win over the share: three quarters of 1000 x 800 would be (750,
        // 600), but a view of 800 x 600 cannot centre further than (600, 500).
        expectNear(to.pictureAt({400, 300}), c.expectedCentre, "the centre after");
    }
}

TEST(ZoomViewport, AHeldViewKeepsItsLimitsAndAFittedOneFits) {
    ZoomViewport fitted = viewOf({1600, 1200});
    // A default Held stands for a fitted view, so holding one asks for the fit.
    EXPECT_EQ(fitted.held(), ZoomViewport::Held{});
    ZoomViewport to = viewOf({800, 3000});
    // Zoomed first, so that the fit below comes from hold and not from how the viewport began.
    to.actualSize();
    to.hold(fitted.held());
    EXPECT_TRUE(to.isFitted()) << "a fitted view fits the next picture";

    ZoomViewport near = viewOf({1600, 1200});
    near.zoomAt(100, {400, 300});  // at 20x, the most
    // Fits at 8, so 20 is still within its limits and is taken over unchanged.
    ZoomViewport small = viewOf({100, 50});
    small.hold(near.held());
    EXPECT_NEAR(small.scale(), 20, kNear) << "20x, also for a picture the fit enlarges";
    ZoomViewport huge = viewOf({16000, 12000});
    huge.zoomAt(0.01, {400, 300});  // an eighth of its fit
    // Its least scale is 0.5 / 8 = 0.0625, well above what the huge picture was left at.
    ZoomViewport next = viewOf({1600, 1200});
    next.hold(huge.held());
    EXPECT_NEAR(next.scale(), next.minScale(), kNear) << "no smaller than the next one's least";
    // Shows that the limit was really needed: the held scale was below what this picture allows.
    EXPECT_GT(next.minScale(), huge.scale());
}

}  // namespace
}  // namespace quorvane
