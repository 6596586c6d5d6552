// The full view: the picture fitted into its 15250 x 8500 twip box, its caption, and the way
// back to the main window.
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
        return app.ctx->windows.get<Form3>();
    }

    TestApp app;
    QTemporaryDir dir;
};

TEST_F(FullView, FitsPicturesIntoItsBoxByTheirAspect) {
    struct Case {
        const char* what;
        QSize picture;
        double widthTwips, heightTwips;
    } cases[] = {
        {"4:3 is fitted to the box's height", {640, 480}, 11333, 8500},
        {"portrait is fitted to the box's height", {480, 640}, 6375, 8500},
        {"2:1 keeps its own size", {800, 400}, 800 * 15, 400 * 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writePicture(dir.filePath(QString(c.what) + ".jpg"), c.picture.width(),
                                          c.picture.height());
        Form3& form3 = openFullView(path);
        EXPECT_NEAR(widthTwips(form3.Image1), c.widthTwips, 30);
        EXPECT_NEAR(heightTwips(form3.Image1), c.heightTwips, 30);
        EXPECT_TRUE(form3.Image1->Stretch());
        app.ctx->windows.Unload(Form3::kName);
    }
    EXPECT_EQ(app.beeper->count, 0);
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
    Form3& form3 = app.ctx->windows.get<Form3>();
    EXPECT_EQ(form3.Caption(), QString());
    EXPECT_TRUE(form3.Image1->picture().isEmpty());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(FullView, VollbildHidesTheMainWindowAndClosingBringsItBackAsItWas) {
    const QString path = writePicture(dir.filePath("bild.jpg"), 640, 480);
    Form3& form3 = openFullView(path);
    Form1& form1 = app.ctx->windows.get<Form1>();
    const QSize mainImageSize = form1.Image1->size();
    EXPECT_FALSE(form1.isVisible());
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.Caption(), path);
    EXPECT_EQ(form3.Image1->picture().path, path);

    form3.close();
    EXPECT_FALSE(app.ctx->windows.isLoaded(Form3::kName));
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
    EXPECT_EQ(form3.Caption(), first);
}

TEST_F(FullView, ClosingAfterTheMainWindowWasClosedLoadsAFreshMainWindow) {
    const QString path = writePicture(dir.filePath("bild.jpg"), 640, 480);
    Form3& form3 = openFullView(path);
    app.ctx->windows.Unload(Form1::kName);
    ASSERT_FALSE(app.ctx->windows.isLoaded(Form1::kName));

    form3.close();
    Form1* form1 = app.ctx->windows.ifLoaded<Form1>();
    ASSERT_NE(form1, nullptr);
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->Tag, QString());
    EXPECT_EQ(form1->Caption(), "Quorvane");
}

}  // namespace
}  // namespace quorvane
