// Zoom, pan, fullscreen and turning in the full view, with real files and the real decoding
// workers: which keys zoom, pan or browse, what the zoomed view shows once its tiles are decoded,
// and the window given back as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

#include "platform/busy_scope.h"
#include "platform/twips.h"
#include "support/fake_platform.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"
#include "viewer/form1.h"
#include "viewer/form3.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/tile_loader.h"
#include "viewer/view/turning.h"

namespace quorvane {
namespace {

using testing::TestApp;

// Drives the real program from key presses and mouse events and checks what the full view then
// shows. The fixture writes pictures into a temporary folder, and openFullView starts the program
// on one of them and returns its full view, so a test that needs other pictures writes them before
// that call. Decoding goes on while the test runs, so checks that depend on its result wait in
// waitUntil, which keeps the event loop turning. Pixel checks grab the painted widget and compare
// it with a reference image placed by the viewport's own rectangle. The last tests on tiles also
// read the loader's counts and the tile cache, to tell what was decoded from what merely looks
// right.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    // The condition is asked before the deadline, so one that already holds returns at once
    // without handling events, and one that comes true during the last sleep still counts as
    // success.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // What is queued to this thread gets through only while events are handled. A plain sleep
        // would leave the condition false until the deadline.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

class ZoomView : public ::testing::Test {
protected:
    // Both files hold the same scene, so after browsing from one to the other the fitted geometry
    // must be identical and only the caption tells them apart.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        scene = testing::makeTestImage({1600, 1200});
        ASSERT_TRUE(testing::writePicture(path("1 szene.png"), scene, "png"));
        ASSERT_TRUE(testing::writePicture(path("2 szene.png"), scene, "png"));
    }
    // The captions are compared with this full path, not with the bare file name.
    QString path(const char* name) const { return dir.filePath(name); }

    // The program started with a picture (the first scene), "Vollbild" pressed, the full view
    // active.
    Form3& openFullView(const char* name = "1 szene.png") {
        // The path goes in as a quoted command line, since the file names contain a space.
        app = std::make_unique<TestApp>('"' + path(name) + '"');
        Form1& form1 = app->ctx->windows.get<Form1>();
        app->ctx->windows.Show(Form1::kName);
        form1.Command3_Click();
        Form3& form3 = app->ctx->windows.get<Form3>();
        QApplication::setActiveWindow(&form3);
        // A fatal assertion needs a function that returns void. This one returns the view, so a
        // failure is noted and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form3));
        return form3;
    }
    // Handles the events that the key queued, but does not wait for decoding. A check that depends
    // on decoded pixels or on the next picture needs waitUntil afterwards.
    static void press(Form3& form3, QKeyCombination key) {
        QTest::keyClick(&form3, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }
    // What the view shows around its centre, against the picture (turned) scaled to the view's
    // scale: mean difference of the colour channels.
    static double differenceAtCentre(Form3& form3, const QImage& picture) {
        // Before the view is sharp it may show a coarser picture, which would be measured as a
        // difference.
        EXPECT_TRUE(waitUntil([&] { return form3.Image1->isSharp(); })) << "no sharp tiles came";
        const QImage shown = form3.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A square of 200 pixels around the centre stays clear of the view's edges, and of any
        // margin as long as the picture covers the middle.
        const QRect part(shown.width() / 2 - 100, shown.height() / 2 - 100, 200, 200);
        const QRectF whole = form3.Image1->viewport().pictureRect();
        // At 100 % the reference is taken as it is, so no smoothing of the test's own adds to the
        // difference.
        const QImage scaled = whole.width() == picture.width()
                                  ? picture
                                  : picture.scaled(whole.size().toSize(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
        // From view coordinates to those of the scaled picture: with the picture's left edge at
        // -380, view column 320 lies over picture column 700.
        const QRect source = part.translated(-qRound(whole.x()), -qRound(whole.y()));
        return testing::meanDifference(shown.copy(part),
                                       scaled.copy(source).convertToFormat(QImage::Format_RGB32));
    }

    // Members are destroyed in reverse order, so the program in app ends before the folder with
    // its open pictures is removed. Keep dir ahead of app.
    QTemporaryDir dir;
    QImage scene;
    std::unique_ptr<TestApp> app;
};

TEST_F(ZoomView, KeysZoomAndPanWhileZoomedAndBrowseAtTheFit) {
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    // Kept as the measure for every later return to the fit in this test.
    const QRect fitted = image.geometry();
    EXPECT_EQ(fitted.topLeft(), QPoint(8, 16)) << "opens fitted as the window fits";
    EXPECT_EQ(fitted.height(), 567);
    EXPECT_FALSE(image.isZoomed());

    press(form3, Qt::Key_Plus);
    EXPECT_TRUE(image.isZoomed());
    EXPECT_EQ(image.geometry(), QRect(QPoint(8, 16), twipsRect(0, 0, 12615, 8415).size()))
        << "zoomed, the picture fills Image1's designed area";
    // The first step multiplies the fit's own scale, about 0.47 here, by 1.25. It does not go to a
    // round percentage.
    EXPECT_NEAR(image.viewport().scale(), fitted.width() / 1600.0 * 1.25, 1e-9);
    // One step down undoes one step up, and the view has to land on the fit itself, not on a
    // zoomed scale that happens to equal it. Otherwise the arrows would go on panning.
    press(form3, Qt::KeypadModifier | Qt::Key_Minus);
    EXPECT_FALSE(image.isZoomed()) << "- (keypad) back to the fit";
    EXPECT_EQ(image.geometry(), fitted);

    // A scale of exactly 1 presumes a screen with one device pixel per logical pixel.
    press(form3, Qt::Key_1);
    EXPECT_NEAR(image.viewport().scale(), 1.0, 1e-9);
    // Read after the zoom, because going to 100 % moves the picture's corner as well.
    const QPointF before = image.viewport().pictureRect().topLeft();
    const QSize view = image.size();
    // Looking further right moves the picture left by a tenth of the view's width, and Down moves
    // it up by a tenth of the height, hence the two subtractions below.
    press(form3, Qt::Key_Right);
    press(form3, Qt::Key_Down);
    EXPECT_EQ(form3.Caption(), path("1 szene.png")) << "-> pans while zoomed, never browses";
    EXPECT_NEAR(image.viewport().pictureRect().left(), before.x() - view.width() / 10.0, 1e-6);
    EXPECT_NEAR(image.viewport().pictureRect().top(), before.y() - view.height() / 10.0, 1e-6);
    press(form3, Qt::Key_0);
    EXPECT_EQ(image.geometry(), fitted);

    // The same key that panned a moment ago now changes the picture, because the view is back at
    // the fit.
    press(form3, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return form3.Caption() == path("2 szene.png"); }))
        << "at the fit -> browses";
    // Zoomed once more, so that Page Up is tried in the state in which the arrows pan.
    press(form3, Qt::Key_1);
    press(form3, Qt::Key_PageUp);
    EXPECT_TRUE(waitUntil([&] { return form3.Caption() == path("1 szene.png"); }))
        << "Page Up browses even while zoomed";
    EXPECT_FALSE(image.isZoomed()) << "a new picture opens fitted";
    EXPECT_EQ(image.geometry(), fitted);
    // No key in the whole sequence was answered with a beep.
    EXPECT_EQ(app->beeper->count, 0);
}

TEST_F(ZoomView, ASmallAnimationGoesOnWhileZoomed) {
    // Red and blue in turn, a tenth of a second each: smaller than the view, so its frames hold
    // every pixel of the picture.
    ASSERT_TRUE(testing::writeBytes(
        path("0 tanz.gif"),
        testing::gifBytes({64, 48}, {{{0, 0, 64, 48}, 2}, {{0, 0, 64, 48}, 3}})));
    Form3& form3 = openFullView("0 tanz.gif");
    // Two steps make 1.25 x 1.25 = 1.5625 times the fit.
    press(form3, Qt::Key_Plus);
    press(form3, Qt::Key_Plus);
    ASSERT_TRUE(form3.Image1->isZoomed());
    QSet<QRgb> seen;
    QDeadlineTimer deadline(3000);
    // Looks every 20 ms or so at frames that last 100 ms, and stops at the second colour. The
    // deadline ends the loop if the animation stands still.
    while (seen.size() < 2 && !deadline.hasExpired()) {
        const QImage shown = form3.Image1->grab().toImage();
        // The alpha bits are set so that the pixel can equal a qRgb value, which is opaque.
        seen.insert(shown.pixel(shown.width() / 2, shown.height() / 2) | 0xFF000000);
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // Comparing the whole set also catches a background or blended colour shown between two
    // frames, which a mere count of two would let pass.
    EXPECT_EQ(seen, (QSet<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    EXPECT_TRUE(form3.Image1->isZoomed());
}

// A large animation zoomed to 100 %: red all over, then blue on the left half (a sharp edge at
// x = 1000), then white all over, a tenth of a second each. Fitted, it is no wider than the test
// screen, so that the fitted frames are whole and play.
class ZoomedAnimation : public ZoomView {
protected:
    // The first column that stays red in the second frame: column 999 is the last blue one, column
    // 1000 is left over from the first frame.
    static constexpr int kEdge = 1000;
    void SetUp() override {
        ZoomView::SetUp();
        ASSERT_TRUE(testing::writeBytes(
            path("0 gross.gif"), testing::gifBytes({2000, 1500}, {{{0, 0, 2000, 1500}, 2},
                                                                  {{0, 0, kEdge, 1500}, 3},
                                                                  {{0, 0, 2000, 1500}, 1}})));
    }
    // The view's pixel over a picture pixel, as the view paints it.
    static QRgb at(const QImage& shown, const ZoomImage& image, QPoint picturePoint) {
        // The picture's corner in the view plus the point times the scale, then rounded to the
        // nearest pixel. At 100 % with the corner at x = -580, picture column 999 is read at view
        // column 419. The point must lie in the visible part, as QImage::pixel has no colour to
        // give outside the image.
        const QPointF view = image.viewport().pictureRect().topLeft() +
                             QPointF(picturePoint) * image.viewport().scale();
        return shown.pixel(qFloor(view.x() + 0.5), qFloor(view.y() + 0.5)) | 0xFF000000;
    }
    // The colours seen over `point` while the animation plays (three, or fewer after a while),
    // and whether the frame with the blue half ever showed its edge sharp: the last blue and
    // the first red pixel side by side.
    static QSet<QRgb> coloursAt(ZoomImage& image, QPoint point, bool* sharpEdge = nullptr) {
        QSet<QRgb> seen;
        QDeadlineTimer deadline(5000);
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // With sharpEdge given, three colours are not enough and the loop also waits for the edge.
        // The caller sets the flag to false beforehand. A point in the right half would show just
        // red and white and run into the deadline.
        while ((seen.size() < 3 || (sharpEdge && !*sharpEdge)) && !deadline.hasExpired()) {
            const QImage shown = image.grab().toImage();
            seen.insert(at(shown, image, point));
            // Both pixels come from one grab, so they belong to the same frame. A fitted frame
            // scaled up would blend the colours around the edge, and one of the two comparisons
            // would fail.
            if (sharpEdge && at(shown, image, {kEdge - 1, point.y()}) == blue &&
                at(shown, image, {kEdge, point.y()}) == red)
                *sharpEdge = true;
            QCoreApplication::processEvents();
            QThread::msleep(15);
        }
        return seen;
    }
};

TEST_F(ZoomedAnimation, At100PercentTheVisiblePartPlaysSharp) {
    Form3& form3 = openFullView("0 gross.gif");
    ZoomImage& image = *form3.Image1;
    press(form3, Qt::Key_1);
    ASSERT_TRUE(image.isZoomed());
    // At 100 % the view centres on (1000, 750), so the edge at height 700 is in sight. Were it
    // outside, the pixels read below would mean nothing.
    ASSERT_TRUE(image.viewport().visiblePart().contains(QPointF(kEdge, 700)));
    // Settled: the tiles came, or the frames took their place.
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    bool sharpEdge = false;
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // Column 999 is red, blue and white in turn. One column further right there would be no blue.
    EXPECT_EQ(coloursAt(image, {kEdge - 1, 700}, &sharpEdge), (QSet<QRgb>{red, blue, white}));
    EXPECT_TRUE(sharpEdge) << "the edge came out blurred, as the fitted frame scaled up";
}

TEST_F(ZoomedAnimation, AfterAPanTheFramesShowTheNewPart) {
    Form3& form3 = openFullView("0 gross.gif");
    ZoomImage& image = *form3.Image1;
    press(form3, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    // To the top-left corner, out of the part shown at first.
    for (int step = 0; step < 20; ++step) image.panStep(-1, -1);
    const QPoint corner(100, 100);
    ASSERT_EQ(image.viewport().visiblePart().topLeft(), QPointF(0, 0));
    // The frames for the new part come some time after the pan, so their region is awaited before
    // the colours are collected.
    ASSERT_TRUE(waitUntil([&] { return image.partRegion().contains(corner); }));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // The corner lies in the left half, where all three frames differ.
    EXPECT_EQ(coloursAt(image, corner), (QSet<QRgb>{red, blue, white}));
    // The visible part is rounded outwards to whole pixels, so a missing strip at its border would
    // be noticed too.
    EXPECT_TRUE(image.partRegion().contains(image.viewport().visiblePart().toAlignedRect()));
    // Back at the fit, the frames are the fitted ones again.
    press(form3, Qt::Key_0);
    ASSERT_FALSE(image.isZoomed());
    // The pixels kept for the zoomed part are given up after the return to the fit, not
    // necessarily before the key press returns.
    ASSERT_TRUE(waitUntil([&] { return image.partPixels().isNull(); }));
}

TEST_F(ZoomView, At100PercentTheTilesShowThePicturesOwnPixelsAlsoTurned) {
    Form3& form3 = openFullView();
    press(form3, Qt::Key_1);
    EXPECT_LT(differenceAtCentre(form3, scene), 2.0);

    // One quarter clockwise, which swaps 1600 x 1200 to 1200 x 1600.
    press(form3, Qt::Key_R);
    EXPECT_EQ(form3.Image1->picture().size, QSize(1200, 1600));
    EXPECT_FALSE(form3.Image1->isZoomed()) << "a turn fits again";
    EXPECT_NEAR(form3.Image1->height(), 567, 1) << "fitted as a portrait";
    // A portrait of 3 to 4 at height 567 is 425 wide. The tolerance takes up the rounding of the
    // fit.
    EXPECT_NEAR(form3.Image1->width(), 567 * 3 / 4, 2);
    press(form3, Qt::Key_1);
    EXPECT_LT(differenceAtCentre(form3, turning::turnImage(scene, 1)), 2.0);
    // Two quarters back from one quarter clockwise is one quarter counter-clockwise, the same as
    // three clockwise, as the reference below is turned.
    press(form3, Qt::SHIFT | Qt::Key_R);
    press(form3, Qt::SHIFT | Qt::Key_R);
    press(form3, Qt::Key_1);
    EXPECT_LT(differenceAtCentre(form3, turning::turnImage(scene, 3)), 2.0);
    // By now tiles for three orientations have been asked for, and the cache must still keep
    // within its budget.
    EXPECT_LE(form3.Image1->tiles().bytes(), ZoomImage::tileBudget());
}

// Above 100 % each picture pixel is a crisp square: a one-pixel checkerboard at 400 % shows
// every picture pixel as a 4 x 4 block of its own colour, with no blended pixel at any edge.
TEST_F(ZoomView, At400PercentEachPixelOfACheckerboardIsASolidFourByFourBlock) {
    // 125 x 279 is fitted 256 pixels wide (2.048 : 1), so that three steps of 1.25 make 4.
    const QSize size(125, 279);
    QImage board(size, QImage::Format_RGB32);
    // Black where column plus row is even, white where it is odd. The check further down computes
    // its expected colour by the same rule.
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) board.setPixel(x, y, colours[(x + y) % 2]);
    // Written over the first scene, which openFullView opens when no name is given.
    ASSERT_TRUE(testing::writePicture(path("1 szene.png"), board, "png"));
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    // The arithmetic of this test rests on this width: 256 / 125 = 2.048. If the fit changes, the
    // test stops here and not at a puzzling pixel.
    ASSERT_EQ(image.width(), 256);
    // 2.048, then 2.56, 3.2 and 4.
    for (int step = 0; step < 3; ++step) press(form3, Qt::Key_Plus);
    ASSERT_TRUE(image.isZoomed());
    ASSERT_NEAR(image.viewport().scale(), 4.0, 1e-9);
    // With two device pixels per logical pixel the grabbed blocks would be 8 x 8, and the division
    // by 4 below would be wrong.
    ASSERT_EQ(image.devicePixelRatioF(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); })) << "no sharp tiles came";

    const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Where the view puts the picture, on whole pixels as it paints it.
    const QRectF whole = image.viewport().pictureRect();
    const QPoint origin(qRound(whole.x()), qRound(whole.y()));
    // At 400 % the picture is 500 x 1116 and may reach past the view, so just the part inside the
    // grabbed image is compared.
    const QRect covered = QRect(origin, size * 4) & shown.rect();
    // At least 100 picture pixels each way are checked. A tiny or empty overlap would pass without
    // proving anything.
    ASSERT_GE(covered.width(), 400);
    ASSERT_GE(covered.height(), 400);
    int wrong = 0;
    QString first;
    for (int y = covered.top(); y <= covered.bottom(); ++y)
        for (int x = covered.left(); x <= covered.right(); ++x) {
            // The covered part begins at the origin or to the right of and below it, so the
            // differences are not negative and the division rounds down: view columns 4 to 7 after
            // the origin belong to picture column 1.
            const QPoint pixel((x - origin.x()) / 4, (y - origin.y()) / 4);
            const QRgb expected = colours[(pixel.x() + pixel.y()) % 2];
            if (shown.pixel(x, y) == expected) continue;
            // Just the first wrong pixel is described. A blurred board has thousands, and one
            // place is enough to find the cause.
            if (wrong++ == 0)
                first = QStringLiteral("view (%1, %2), picture (%3, %4): %5")
                            .arg(x)
                            .arg(y)
                            .arg(pixel.x())
                            .arg(pixel.y())
                            .arg(shown.pixel(x, y), 8, 16);
        }
    EXPECT_EQ(wrong, 0) << "pixels not of their block's colour, first at " << qPrintable(first);
}

TEST_F(ZoomView, BelowAndAt100PercentAJpegsTilesMatchTheWholePictureScaled) {
    const QImage large = testing::makeTestImage({3200, 2400});
    // JPEG data under the first scene's name, although that ends in png, so that openFullView
    // opens it without being given a name.
    ASSERT_TRUE(testing::writePicture(path("1 szene.png"), large, "jpg", 95));
    // JPEG loses detail, so the reference is the file decoded again and not the image it was made
    // from. Otherwise the loss would count as a fault of the tiles.
    const QImage decoded = testing::referencePixels(path("1 szene.png"), large.size());
    Form3& form3 = openFullView();
    press(form3, Qt::Key_1);
    EXPECT_LT(differenceAtCentre(form3, decoded), 2.0);
    // 0.8, 0.64, 0.512 and 0.4096, still above the fit of this picture, so the steps do not stop
    // there.
    for (int i = 0; i < 4; ++i) press(form3, Qt::Key_Minus);  // 41 %: tiles at half the size
    EXPECT_NEAR(form3.Image1->viewport().scale(), 0.4096, 1e-9);
    // Looser than at 100 %: the tiles are reduced in two stages and the reference in one, so the
    // smoothing differs a little.
    EXPECT_LT(differenceAtCentre(form3, decoded), 4.0);
}

TEST_F(ZoomView, FullscreenCoversTheScreenHidesThePointerAndGivesTheWindowBack) {
    Form3& form3 = openFullView();
    const QRect window = form3.geometry();
    const QRect fitted = form3.Image1->geometry();
    // Zoomed first, so that the change to fullscreen is seen to fit the picture again.
    press(form3, Qt::Key_1);
    press(form3, Qt::Key_F11);
    const QRect screen = form3.screen()->geometry();
    EXPECT_TRUE(form3.isFullScreenView());
    EXPECT_EQ(form3.geometry(), screen);
    EXPECT_EQ(form3.Image1->geometry(), QRect(QPoint(), screen.size()));
    EXPECT_FALSE(form3.Image1->isZoomed()) << "fitted to the screen";
    const QSizeF fit = form3.Image1->viewport().pictureRect().size();
    // Which side touches the screen's edge depends on the screen's shape, so either one will do,
    // to within a pixel.
    EXPECT_TRUE(qAbs(fit.width() - screen.width()) < 1 || qAbs(fit.height() - screen.height()) < 1);
    // Still visible right after the switch. Without this check a pointer hidden at once would pass
    // the wait below.
    EXPECT_NE(form3.Image1->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(waitUntil([&] { return form3.Image1->cursor().shape() == Qt::BlankCursor; },
                          ZoomImage::kHidePointerMs + 2000))
        << "the pointer hides after 2 s without movement";

    press(form3, Qt::Key_Escape);
    EXPECT_FALSE(form3.isFullScreenView());
    EXPECT_EQ(form3.geometry(), window);
    // The fit, although the view stood at 100 % before F11: leaving fullscreen does not bring the
    // earlier zoom back.
    EXPECT_EQ(form3.Image1->geometry(), fitted);
    EXPECT_NE(form3.Image1->cursor().shape(), Qt::BlankCursor);
    press(form3, Qt::Key_F11);
    press(form3, Qt::Key_F11);
    EXPECT_EQ(form3.geometry(), window) << "F11 returns as Esc does";
    EXPECT_EQ(app->beeper->count, 0);
}

TEST_F(ZoomView, TheFitNeedsNoTilesAndAPanFindsTheTilesAheadOfItDecoded) {
    ASSERT_TRUE(
        testing::writePicture(path("1 szene.png"), testing::makeTestImage({4096, 1200}), "png"));
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    press(form3, Qt::Key_F11);  // fitted to the screen, decoded at that size
    ASSERT_FALSE(image.isZoomed());
    // Tiles asked for without need get a moment to show up in the loader's counts. A check
    // straight after the key could miss them.
    QTest::qWait(100);
    EXPECT_TRUE(image.isSharp());
    // Decoded and dropped together show whether any request came to an end, even one replaced
    // before it ran.
    EXPECT_EQ(image.loader().decoded() + image.loader().dropped(), 0)
        << "the fitted decode is already as sharp as the view";

    press(form3, Qt::Key_Escape);
    press(form3, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    // Steps right until one reaches tiles not decoded; once they come, the next steps, less
    // than a tile in all, find theirs decoded ahead.
    for (int step = 0; step < 10 && image.isSharp(); ++step) press(form3, Qt::Key_Right);
    ASSERT_FALSE(image.isSharp());
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    // Taken when the view is sharp again. Three further steps must leave it unchanged.
    const int decodes = image.loader().decoded();
    for (int step = 0; step < 3; ++step) {
        press(form3, Qt::Key_Right);
        // Asked right after the key without waiting, since tiles still to be decoded would leave
        // the view unsharp for a moment.
        EXPECT_TRUE(image.isSharp()) << "step " << step;
    }
    EXPECT_EQ(image.loader().decoded(), decodes);
}

TEST_F(ZoomView, AJumpToAPartSharingNoTileWithTheViewBeforeDecodesNoTilesAhead) {
    ASSERT_TRUE(
        testing::writePicture(path("1 szene.png"), testing::makeTestImage({8192, 1200}), "png"));
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    press(form3, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    const QRectF before = image.viewport().visiblePart();
    constexpr int kTile = 256;
    // The jump goes to column 4, and the view's width plus one tile must fit between there and the
    // old place. Otherwise the two views could share a tile and the move would count as a pan.
    ASSERT_GT(before.left(), 4 * kTile + before.width() + kTile) << "no room for the jump";

    // Dragged so that the view starts inside column 4, left of where it was: column 3 would be
    // the tile ahead of a pan.
    const QPointF from = image.rect().center();
    // Dragging to the right shows what lies to the left. The distance is in picture pixels and is
    // multiplied by the scale to give view pixels. The new left edge is 4 x 256 + 16 = 1040.
    const QPointF to =
        from + QPointF(before.left() - (4 * kTile + 16), 0) * image.viewport().scale();
    // The events go straight to the widget, so the drag may end far outside it, where a real
    // pointer might meet the screen's edge.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, image.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&image, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    ASSERT_NEAR(image.viewport().visiblePart().left(), 4 * kTile + 16, 1);
    ASSERT_TRUE(waitUntil([&] { return image.isSharp(); }));
    // The topmost row in sight, by whole tiles: a visible top of 319 gives row 1.
    const int row = int(image.viewport().visiblePart().top()) / kTile;
    const TileKey shown{image.picture().path, 0, 0, {4, row}};
    // Differs from the shown tile in the column alone, so a miss in the cache can come from
    // nothing else. Column 3 ends at 1023, just left of the view's edge at 1040.
    TileKey ahead = shown;
    ahead.tile = {3, row};
    EXPECT_TRUE(image.tiles().contains(shown));
    EXPECT_FALSE(image.tiles().contains(ahead)) << "a jump decodes what it shows and no more";
}

TEST_F(ZoomView, ARequestReplacedBeforeItStartsNeverDecodesAndOnlyTheNewestArrives) {
    int arrived = 0;
    QPoint lastTile;
    // Used without a window here: the callback counts deliveries and remembers the tile of the
    // latest one.
    TileLoader loader([&](TileLoader::Tiles tiles) {
        ++arrived;
        lastTile = tiles.front().first.tile;
    });
    // Just the path and the size. The pixel image is left empty.
    const Picture header{path("1 szene.png"), {1600, 1200}, {}, {}};
    // Six requests of one tile each, with no events handled in between, so each is followed at
    // once by the next that replaces it.
    for (int column = 0; column < 6; ++column) loader.request(header, 0, 0, {column, 0, 1, 1});
    // Every request ends in one of the two counts, so a sum of six means that none is still
    // waiting or running.
    EXPECT_TRUE(waitUntil([&] { return loader.decoded() + loader.dropped() == 6; }));
    EXPECT_TRUE(waitUntil([&] { return arrived == 1; }));
    // Time for a second delivery that should not come. Without it the count would be read too
    // early to notice one.
    QTest::qWait(50);
    EXPECT_EQ(arrived, 1) << "the replaced requests' tiles were thrown away";
    EXPECT_EQ(lastTile, QPoint(5, 0));
    // Of six requests at most two may decode: the newest, and one that was already under way.
    EXPECT_GE(loader.dropped(), 4) << "at most the first started before it was replaced";
}

// Resizes the full view and lets the resize through; a refit decodes before it returns.
void resizeTo(Form3& form3, QSize size) {
    form3.resize(size);
    QApplication::processEvents();
}

// Where a fitted 1600 x 1200 picture hangs in a full view resized to inner size `window`: fitted
// by the rule of the load into all the window shows from Image1's place on.
QRect fittedIn(QSize window) {
    // The picture hangs at (8, 16), so that much is lost from the window. For 500 x 350 the box is
    // 492 x 334 pixels, converted to twips for the fit.
    const QSizeF box(pixelsToTwips(window.width() - 8), pixelsToTwips(window.height() - 16));
    return {QPoint(8, 16),
            fitImageSize(PictureBox::outerSizeFor({1600, 1200}), box.width(), box.height())};
}

TEST_F(ZoomView, AFittedPictureFollowsTheWindowsSizeDecodedAgainAtIt) {
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    const qreal ratio = image.devicePixelRatioF();
    const QSizeF designBox = Form3::fitBox(form3.size(), {8, 16});
    EXPECT_EQ(image.geometry(),
              QRect(QPoint(8, 16), fitImageSize(PictureBox::outerSizeFor({1600, 1200}),
                                                designBox.width(), designBox.height())));
    EXPECT_EQ(image.height(), 567) << "at load as before: fitted to 8500 twips";
    // The first two windows limit the picture by its height, the last by its width: 292 pixels are
    // left there, which makes it 219 high. One is smaller than the other in both directions, so
    // shrinking and growing are both tried.
    for (const QSize window : {QSize(500, 350), QSize(1400, 900), QSize(300, 700)}) {
        SCOPED_TRACE(
            QStringLiteral("%1 x %2").arg(window.width()).arg(window.height()).toStdString());
        resizeTo(form3, window);
        EXPECT_FALSE(image.isZoomed());
        EXPECT_EQ(image.geometry(), fittedIn(window));
        const QRect shown = image.geometry();
        // QRect::right is the last column inside. A picture 292 wide at x = 8 ends at column 299,
        // the last of a window 300 wide.
        EXPECT_TRUE(shown.right() == window.width() - 1 || shown.bottom() == window.height() - 1)
            << "reaches the window's edge";
        EXPECT_LE(image.geometry().right(), window.width() - 1) << "cut at the window's edge";
        EXPECT_LE(image.geometry().bottom(), window.height() - 1);
        // The widget's size in device pixels, cut to visibleLimit. Pixels left from the size
        // before would show up here even if the geometry is right.
        EXPECT_EQ(image.picture().pixels.size(),
                  (QSizeF(image.size()) * ratio).toSize().boundedTo(image.visibleLimit()))
            << "decoded again at the size shown, as much of it as a screen shows";
    }
    EXPECT_EQ(app->beeper->count, 0);
}

TEST_F(ZoomView, ZoomedAResizeKeepsTheCentreAnd0FitsThePresentWindow) {
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    press(form3, Qt::Key_1);
    // Panned off the middle, since a resize that simply centred the picture again would otherwise
    // pass.
    press(form3, Qt::Key_Right);
    // The picture point at the middle of what the widget shows.
    const auto centre = [&] {
        return image.viewport().pictureAt({image.width() / 2.0, image.height() / 2.0});
    };
    const QPointF before = centre();
    const QSize window(1000, 700);
    resizeTo(form3, window);
    EXPECT_TRUE(image.isZoomed());
    EXPECT_EQ(image.geometry(), QRect(8, 16, 1000 - 8, 700 - 16))
        << "the zoomed picture fills what the window shows from Image1's place";
    // 100 % means one device pixel per picture pixel, so on a denser screen the scale in logical
    // pixels is below 1.
    EXPECT_NEAR(image.viewport().scale(), 1 / image.devicePixelRatioF(), 1e-9);
    EXPECT_NEAR(centre().x(), before.x(), 1e-6);
    EXPECT_NEAR(centre().y(), before.y(), 1e-6);

    press(form3, Qt::Key_0);
    EXPECT_FALSE(image.isZoomed());
    EXPECT_EQ(image.geometry(), fittedIn(window)) << "0 fits the window as it is now";
    EXPECT_EQ(image.picture().pixels.size(), (QSizeF(image.size()) * image.devicePixelRatioF())
                                                 .toSize()
                                                 .boundedTo(image.visibleLimit()));

    // Below the fit the picture shows whole, centred in the area.
    press(form3, Qt::Key_Minus);
    press(form3, Qt::Key_Minus);
    EXPECT_TRUE(image.isZoomed());
    const QRectF whole = image.viewport().pictureRect();
    const QRectF area(QPointF(), QSizeF(image.size()));
    EXPECT_TRUE(area.contains(whole)) << "nothing cut off";
    EXPECT_NEAR(whole.center().x(), area.center().x(), 1e-6);
    EXPECT_NEAR(whole.center().y(), area.center().y(), 1e-6);
}

TEST_F(ZoomView, EscAbandonsALongDecodeThenLeavesFullscreenThenClosesTheView) {
    // Inflating its 16384 rows takes a worker seconds.
    const QString big = path("3 lang.png");
    // Written before the full view opens, and opened through browseTo below, not by a key.
    ASSERT_TRUE(testing::writePlainPng(big, {16384, 16384}, qRgb(1, 2, 3), {}, 4));
    Form3& form3 = openFullView();
    press(form3, Qt::Key_F11);
    ASSERT_TRUE(form3.isFullScreenView());
    bool pressed = false;
    // browseTo does not return until the decode ends, so the key has to be planned ahead. The
    // timer fires while browseTo waits, a little after the time from which a decode can be
    // abandoned.
    QTimer::singleShot(BusyScope::kCancelAfterMs + 100, [&] {
        pressed = true;
        // Sent to the window and not to the widget, so that it takes the way of a real key through
        // Qt's window system events.
        QTest::keyClick(form3.windowHandle(), Qt::Key_Escape);
    });
    // An abandoned decode is reported to the caller as the same error as an invalid picture.
    EXPECT_EQ(testing::errorOf([&] { form3.browseTo(big); }), err::kInvalidPicture);
    // On a fast machine the decode might finish first, and the checks below would then say nothing
    // about Esc.
    ASSERT_TRUE(pressed) << "the decode ended before Esc";
    QApplication::processEvents();
    EXPECT_TRUE(form3.isFullScreenView()) << "the first Esc only abandons the decode";
    // The picture shown before stays in place when the new one is given up.
    EXPECT_EQ(form3.Image1->picture().path, path("1 szene.png"));

    press(form3, Qt::Key_Escape);
    EXPECT_FALSE(form3.isFullScreenView());
    EXPECT_TRUE(app->ctx->windows.isLoaded(Form3::kName));
    press(form3, Qt::Key_Escape);
    EXPECT_FALSE(app->ctx->windows.isLoaded(Form3::kName)) << "the third Esc closes the view";
    EXPECT_TRUE(app->ctx->windows.get<Form1>().isVisible()) << "and the main window is back";
}

TEST_F(ZoomView, LHoldsTheScaleAndTheCentresShareAcrossStepsUntilLAgain) {
    // A third picture of another size, after the two scenes.
    ASSERT_TRUE(
        testing::writePicture(path("3 szene.png"), testing::makeTestImage({2400, 1800}), "png"));
    Form3& form3 = openFullView();
    ZoomImage& image = *form3.Image1;
    // Zoomed and moved off the middle, so that the centre's share differs from one half. A view
    // centred afresh on each picture would not match it.
    press(form3, Qt::Key_1);
    press(form3, Qt::Key_Right);
    press(form3, Qt::Key_Down);
    // The picture point at the view's centre as a fraction of the picture's size. A share of 0.6
    // across is column 960 of 1600 and column 1440 of 2400, so it can be compared between pictures
    // of different sizes.
    const auto share = [&] {
        const QSizeF view = image.viewport().view();
        const QPointF at = image.viewport().pictureAt({view.width() / 2, view.height() / 2});
        const QSize picture = image.viewport().pictureSize();
        return QPointF(at.x() / picture.width(), at.y() / picture.height());
    };
    const QPointF held = share();
    const double actual = 1 / image.devicePixelRatioF();

    press(form3, Qt::Key_L);
    EXPECT_TRUE(form3.isViewHeld());
    EXPECT_EQ(form3.shownNote(), "Ansicht fest");
    // First a picture of the same size, then a larger one, where keeping the same pixel would not
    // be enough.
    for (const char* next : {"2 szene.png", "3 szene.png"}) {
        SCOPED_TRACE(next);
        press(form3, Qt::Key_PageDown);
        ASSERT_TRUE(waitUntil([&] { return form3.Caption() == path(next); }));
        EXPECT_TRUE(image.isZoomed());
        EXPECT_NEAR(image.viewport().scale(), actual, 1e-9) << "still 100 %";
        EXPECT_NEAR(share().x(), held.x(), 1e-6);
        EXPECT_NEAR(share().y(), held.y(), 1e-6);
    }

    press(form3, Qt::Key_L);
    EXPECT_FALSE(form3.isViewHeld());
    EXPECT_EQ(form3.shownNote(), "Ansicht frei");
    // Back to a picture that was shown held a moment ago, so nothing of that view may have been
    // kept for it.
    press(form3, Qt::Key_PageUp);
    ASSERT_TRUE(waitUntil([&] { return form3.Caption() == path("2 szene.png"); }));
    EXPECT_FALSE(image.isZoomed()) << "released, the next picture shows fitted";
}

}  // namespace
}  // namespace quorvane
