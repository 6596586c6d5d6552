#include "viewer/form1.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "support/fake_platform.h"
#include "support/pictures.h"
#include "viewer/fit_picture.h"
#include "viewer/replace.h"

namespace quorvane {
namespace {

using testing::TestApp;
using testing::writePicture;

QSize twips(QSize pixels) { return pixels * 15; }

TEST(FitArithmetic, PicturesAreFittedByTheThreeStepRule) {
    const QSize design(337, 233);  // Image1 at design: 5055 x 3495 twips
    const QSize fitted(310, 233);  // after a 640 x 480 picture
    struct Case {
        const char* what;
        QSize picture, imageBefore;
        bool stretchBefore;
        double BW, BH;
        QSize expectedTwips;
    } cases[] = {
        // 4:3 and portrait are fitted to the box's height, keeping their proportions up to the
        // picture box's border: about 4660 x 3495 and 2621 x 3495.
        {"4:3 in the main box", {640, 480}, design, false, 5055, 3495, {4650, 3495}},
        {"portrait in the main box", {480, 640}, design, false, 5055, 3495, {2625, 3495}},
        // Wider than the box: unchanged, at the size the control already has...
        {"wide after another picture", {1000, 500}, fitted, true, 5055, 3495, {4650, 3495}},
        // ...which is the picture's own size while stretching is still off.
        {"wide on the command line", {1000, 500}, design, false, 5055, 3495, {15000, 7500}},
        // The empty picture: the picture box keeps its design size of 375 x 855 twips.
        {"empty picture", {}, design, false, 5055, 3495, {1530, 3495}},
        {"4:3 in the full view", {640, 480}, {841, 561}, false, 15250, 8500, {11325, 8505}},
        {"2:1 in the full view", {1200, 600}, {841, 561}, false, 15250, 8500, {18000, 9000}},
    };
    for (const Case& c : cases) {
        const QSize boxOuter =
            c.picture.isEmpty() ? QSize(25, 57) : PictureBox::outerSizeFor(c.picture);
        const QSize shown =
            fitImageSize(boxOuter, c.imageBefore, c.stretchBefore, c.picture, c.BW, c.BH);
        EXPECT_EQ(twips(shown), c.expectedTwips) << c.what;
    }
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("Meine Bilder"));
        landscape = writePicture(dir.filePath("Meine Bilder/quer.jpg"), 640, 480);
        portrait = writePicture(dir.filePath("Meine Bilder/hoch.jpg"), 480, 640);
        wide = writePicture(dir.filePath("breit.png"), 1000, 500);
        QFile(dir.filePath("leer.jpg")).open(QIODevice::WriteOnly);
        QFile text(dir.filePath("text.jpg"));
        text.open(QIODevice::WriteOnly);
        text.write("Das ist kein Bild.\n");
    }
    QTemporaryDir dir;
    QString landscape, portrait, wide;
};

TEST_F(Form1Test, ACommandLinePathInDoubleQuotesIsShownFitted) {
    TestApp app("\"" + landscape + "\"");
    Form1& form = app.ctx->windows.get<Form1>();
    EXPECT_EQ(form.Tag, landscape);
    EXPECT_EQ(form.Caption(), "Quorvane - " + landscape);
    EXPECT_EQ(twips(form.Image1->size()), QSize(4650, 3495));
    EXPECT_EQ(form.Image1->pos(), QPoint(40, 48));  // 600, 720 twips: never moves
    EXPECT_TRUE(form.Image1->Stretch());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(Form1Test, DoubleQuotesAnywhereInTheCommandLineAreRemoved) {
    const QString quoted = landscape;
    TestApp app(QString(quoted).insert(5, '"').insert(12, '"') + "\"");
    EXPECT_EQ(app.ctx->windows.get<Form1>().Tag, landscape);
}

TEST_F(Form1Test, AWidePictureOnTheCommandLineIsShownAtItsOwnSize) {
    TestApp app(wide);
    EXPECT_EQ(app.ctx->windows.get<Form1>().Image1->size(), QSize(1000, 500));
}

TEST_F(Form1Test, AnEmptyCommandLineShowsAnEmptyPictureAndKeepsTheDesignCaption) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    EXPECT_EQ(form.Tag, "");
    EXPECT_EQ(form.Caption(), "Quorvane");
    EXPECT_EQ(twips(form.Image1->size()), QSize(1530, 3495));  // about 1533 x 3495
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(Form1Test, ACommandLineThatIsNoPictureBeepsOnceAfterTagAndCaptionAreSet) {
    for (const QString& path :
         {dir.filePath("fehlt.jpg"), dir.filePath("leer.jpg"), dir.filePath("text.jpg")}) {
        TestApp app("\"" + path + "\"");
        Form1& form = app.ctx->windows.get<Form1>();
        EXPECT_EQ(app.beeper->count, 1) << path.toStdString();
        EXPECT_EQ(form.Tag, path);
        EXPECT_EQ(form.Caption(), "Quorvane - " + path);
        EXPECT_TRUE(form.Image1->picture().isEmpty());
        EXPECT_EQ(twips(form.Image1->size()), QSize(5055, 3495));  // design size
    }
}

TEST_F(Form1Test, OpenShowsTheChosenPictureWithThePictureFilter) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    app.chooser->answer({portrait});
    form.Command1_Click();
    EXPECT_EQ(form.Tag, portrait);
    EXPECT_EQ(form.Caption(), "Quorvane - " + portrait);
    EXPECT_EQ(twips(form.Image1->size()), QSize(2625, 3495));  // about 2621 x 3495
    ASSERT_EQ(app.chooser->requests.size(), 1);
    // The design's filter first, so the dialog selects it; then every format the loader reads.
    const QStringList filters = app.chooser->requests[0].nameFilters;
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Bilder *.JPG, *.BMP, *.GIF (*.jpg *.bmp *.gif)");
    EXPECT_TRUE(app.chooser->requests[0].selectedFilter.isEmpty());
    ASSERT_TRUE(filters[1].startsWith("Alle Bilder (")) << filters[1].toStdString();
    const QStringList masks = filters[1].mid(13).chopped(1).split(' ');
    for (const char* mask : {"*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.png", "*.tif", "*.tiff",
                             "*.webp", "*.heic", "*.heif", "*.avif", "*.jxl"})
        EXPECT_TRUE(masks.contains(mask)) << mask;
    EXPECT_FALSE(app.chooser->requests[0].multiple);
}

TEST_F(Form1Test, AWidePictureOpenedAfterAnotherIsStretchedToTheSizeTheImageHas) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    app.chooser->answer({landscape});
    form.Command1_Click();
    app.chooser->answer({wide});
    form.Command1_Click();
    EXPECT_EQ(twips(form.Image1->size()), QSize(4650, 3495));
    EXPECT_EQ(form.Image1->picture().path, wide);
}

TEST_F(Form1Test, AChosenFileThatIsNoPictureBeepsAndKeepsThePictureShown) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    app.chooser->answer({portrait});
    form.Command1_Click();
    const QString text = dir.filePath("text.jpg");
    app.chooser->answer({text});
    form.Command1_Click();
    EXPECT_EQ(app.beeper->count, 1);
    EXPECT_EQ(form.Tag, text);
    EXPECT_EQ(form.Caption(), "Quorvane - " + text);
    EXPECT_EQ(form.Image1->picture().path, portrait);
    EXPECT_EQ(twips(form.Image1->size()), QSize(2625, 3495));
}

TEST_F(Form1Test, CancellingOpenReloadsTheDialogsPreviousName) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    app.chooser->cancel();
    form.Command1_Click();  // never returned a name: the empty path, an empty picture
    EXPECT_EQ(form.Caption(), "Quorvane - ");
    EXPECT_EQ(app.beeper->count, 0);

    app.chooser->answer({landscape});
    form.Command1_Click();
    form.CommonDialog1.FileName = dir.filePath("musik.mp3");  // as the media player leaves it
    app.chooser->cancel();
    form.Command1_Click();
    EXPECT_EQ(form.Tag, dir.filePath("musik.mp3"));
    EXPECT_EQ(app.beeper->count, 1);
}

TEST_F(Form1Test, ControlsAreNamedAsAPersonReadsThem) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    const QList<QPair<QPushButton*, QString>> buttons = {{form.Command1, "Öffnen"},
                                                         {form.Command3, "Vollbild"},
                                                         {form.Command4, "Dia-Show"},
                                                         {form.Command2, "Andere Medien öffnen"}};
    for (const auto& [button, text] : buttons) {
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->accessibleName(), text);
    }
    EXPECT_EQ(form.info->text(), "&Info");
    EXPECT_EQ(form.client->size(), QSize(399, 283));  // 5985 x 4245 twips
}

TEST_F(Form1Test, TheReplaceStateOutlivesAnUnloadOfTheMainWindow) {
    TestApp app("\"" + landscape + "\"");
    app.ctx->windows.Load("Form1");
    // A long text through the first window grows the work buffer beyond the command line.
    const QString longText = "\"" + QString(300, u'x') + "\"";
    EXPECT_EQ(app.ctx->windows.get<Form1>().Replace(longText, "\"", ""), QString(300, u'x'));
    const qint32 grown = app.ctx->windowLevel<ReplaceState>().BufferLen;
    ASSERT_GE(grown, 600);

    QPointer<Form1> first = &app.ctx->windows.get<Form1>();
    app.ctx->windows.Unload("Form1");
    testing::flushDeletes();
    EXPECT_EQ(app.lastUnloads, 1);  // the program would end here
    ASSERT_TRUE(first.isNull()) << "the window was not destroyed";

    // Loaded afresh: the command line is read again and Tag starts from it again, through the
    // buffer the first window left, which keeps its size and now starts with the new result.
    EXPECT_EQ(app.ctx->windows.get<Form1>().Tag, landscape);
    const QByteArray& buffer = app.ctx->windowLevel<ReplaceState>().sBuffer;
    EXPECT_EQ(app.ctx->windowLevel<ReplaceState>().BufferLen, grown);
    EXPECT_EQ(buffer.size(), grown);
    const QByteArray written(reinterpret_cast<const char*>(landscape.utf16()),
                             landscape.size() * 2);
    EXPECT_TRUE(buffer.startsWith(written));
    EXPECT_TRUE(buffer.mid(written.size()).contains(QByteArray("x\0", 2).repeated(10)))
        << "the long text's end is kept";
}

}  // namespace
}  // namespace quorvane
