// The full view: the picture fitted whole into its box, its caption, and the way back to the main
// window.
#include "viewer/form3.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/twips.h"
#include "support/fake_platform.h"
#include "support/pictures.h"
#include "support/test_pictures.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

using testing::TestApp;
using testing::writeBytes;
using testing::writePicture;

// googletest builds a new fixture for each test, so no loaded window, chooser answer or beep count
// carries over from one test to the next.
class FullView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opens path in the main window with "Öffnen", then presses "Vollbild".
    Form3& openFullView(const QString& path) {
        Form1& form1 = app.ctx->windows.get<Form1>();
        app.ctx->windows.Show(Form1::kName);
        app.chooser->answer({path});
        form1.Command1_Click();
        form1.Command3_Click();
        // get also loads a window that is not loaded yet, which the empty-path test relies on, so
        // the returned reference alone does not show that the button opened the view.
        return app.ctx->windows.get<Form3>();
    }

    // Declared before dir and so destroyed after it: the temporary directory goes while the
    // application object still exists.
    TestApp app;
    QTemporaryDir dir;
};

TEST_F(FullView, FitsEveryPictureWholeIntoWhatTheWindowShows) {
    // The sizes agree with a box of 12780 x 8500 twips at 15 twips per pixel. A 3:2 picture is
    // limited by the height: 8500 * 3 / 2 = 12750 twips, 850 pixels wide. A 16:9 one is limited by
    // the width: 852 pixels, and 852 * 9 / 16 gives 479 high.
    struct Case {
        const char* what;
        QSize picture, shown;  // the picture's size, and Image1's in logical pixels
    } cases[] = {
        {"4:3 as before: fitted to the box's height", {640, 480}, {755, 567}},
        {"3:2 as before", {1200, 800}, {850, 567}},
        {"portrait", {480, 640}, {426, 567}},
        {"16:9, whole", {3200, 1800}, {852, 479}},
        {"3:1, whole", {1200, 400}, {852, 285}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writePicture(dir.filePath(QString(c.what) + ".jpg"), c.picture.width(),
                                          c.picture.height());
        Form3& form3 = openFullView(path);
        EXPECT_EQ(form3.Image1->size(), c.shown);
        EXPECT_TRUE(form3.Image1->Stretch());
        // QRect::right() is the last column inside the rectangle, hence the - 1. A picture 852
        // wide at x = 8 ends in column 859, the last one of a window 860 wide.
        EXPECT_LE(form3.Image1->geometry().right(), form3.width() - 1)
            << "cut at the window's edge";
        EXPECT_LE(form3.Image1->geometry().bottom(), form3.height() - 1);
        // Without this the next case would find the view still open, and "Vollbild" leaves an open
        // view with its old picture.
        app.ctx->windows.Unload(Form3::kName);
    }
    EXPECT_EQ(app.beeper->count, 0);
}

TEST(FullViewBox, IsTheDesignBoxLimitedToTheWindowsInnerArea) {
    const QPoint image(8, 16);  // Image1 at 120, 240 twips
    struct Case {
        const char* what;
        QSize inner;
        // The box is in twips and starts at the image's corner: (860 - 8) * 15 = 12780 wide, while
        // (595 - 16) * 15 = 8685 is cut to the design height of 8500. At 600 x 400 both sides are
        // below the design box: 592 * 15 = 8880 and 384 * 15 = 5760.
        QSizeF box;
    } cases[] = {
        {"the design size, 12900 x 8925 twips", {860, 595}, {12780, 8500}},
        {"a larger window gets the whole design box", {1920, 1080}, {15250, 8500}},
        {"a smaller one what it shows", {600, 400}, {8880, 5760}},
    };
    for (const Case& c : cases) EXPECT_EQ(Form3::fitBox(c.inner, image), c.box) << c.what;
}

TEST_F(FullView, CaptionIsThePathAndABrokenPictureBeeps) {
    const QString broken = dir.filePath("kaputt.jpg");
    ASSERT_TRUE(writeBytes(broken, "no picture"));
    Form3& form3 = openFullView(broken);
    EXPECT_EQ(form3.Caption(), broken);
    EXPECT_TRUE(form3.Image1->picture().isEmpty());
    EXPECT_EQ(app.beeper->count, 2);  // once in the main window, once in the full view
}

TEST_F(FullView, EmptyPathShowsAnEmptyViewWithoutBeep) {
    // Loaded directly, without a picture chosen in the main window, so the view starts with no
    // path.
    Form3& form3 = app.ctx->windows.get<Form3>();
    EXPECT_EQ(form3.Caption(), QString());
    EXPECT_TRUE(form3.Image1->picture().isEmpty());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(FullView, VollbildHidesTheMainWindowAndClosingBringsItBackAsItWas) {
    const QString path = writePicture(dir.filePath("bild.jpg"), 640, 480);
    Form3& form3 = openFullView(path);
    Form1& form1 = app.ctx->windows.get<Form1>();
    // Taken while the main window is hidden, to show that closing the view does not resize its
    // picture.
    const QSize mainImageSize = form1.Image1->size();
    EXPECT_FALSE(form1.isVisible());
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.Caption(), path);
    EXPECT_EQ(form3.Image1->picture().path, path);

    form3.close();
    EXPECT_FALSE(app.ctx->windows.isLoaded(Form3::kName));
    // The same address means the main window was only hidden, not loaded anew, so the form1
    // reference still holds for the checks below.
    ASSERT_EQ(app.ctx->windows.ifLoaded<Form1>(), &form1);
    EXPECT_TRUE(form1.isVisible());
    EXPECT_EQ(form1.Caption(), "Quorvane - " + path);
    EXPECT_EQ(form1.Tag, path);
    EXPECT_EQ(form1.Image1->picture().path, path);
    EXPECT_EQ(form1.Image1->size(), mainImageSize);
}

TEST_F(FullView, VollbildAgainOnlyRaisesTheOpenViewWithItsPicture) {
    const QString first = writePicture(dir.filePath("eins.jpg"), 640, 480);
    const QString second = writePicture(dir.filePath("zwei.jpg"), 480, 640);
    Form3& form3 = openFullView(first);
    Form1& form1 = app.ctx->windows.get<Form1>();
    app.chooser->answer({second});
    form1.Command1_Click();
    form1.Command3_Click();
    EXPECT_EQ(app.ctx->windows.ifLoaded<Form3>(), &form3);
    // The main window has been given the second picture by now, but the view reads its path on
    // loading and not on being raised.
    EXPECT_EQ(form3.Caption(), first);
}

TEST_F(FullView, ClosingAfterTheMainWindowWasClosedLoadsAFreshMainWindow) {
    const QString path = writePicture(dir.filePath("bild.jpg"), 640, 480);
    Form3& form3 = openFullView(path);
    app.ctx->windows.Unload(Form1::kName);
    ASSERT_FALSE(app.ctx->windows.isLoaded(Form1::kName));

    form3.close();
    // ifLoaded does not load anything, so a non-null result shows that closing the view loaded the
    // main window.
    Form1* form1 = app.ctx->windows.ifLoaded<Form1>();
    ASSERT_NE(form1, nullptr);
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->Tag, QString());
    EXPECT_EQ(form1->Caption(), "Quorvane");
}

}  // namespace
}  // namespace quorvane
