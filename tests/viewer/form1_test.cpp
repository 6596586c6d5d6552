/*
 * Drives the main window through a command line, a primed file dialog and key presses, and
 * compares its Tag, caption, image size and shown picture with worked values. A TestApp is built
 * from the command line, and its context hands out the window. Its chooser has to be given an
 * answer before the click that opens the dialog, and its beeper counts the failures the user would
 * hear. Sizes are whole pixels, compared in twips where the design values are in twips. State at
 * window level belongs to the context and not to the window, so it is still there when the window
 * is loaded again.
 */
#include "viewer/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "support/fake_platform.h"
#include "support/pictures.h"
#include "support/test_pictures.h"
#include "viewer/replace.h"
#include "viewer/view/fit_picture.h"

namespace quorvane {
namespace {

using testing::TestApp;
using testing::writePicture;

// At 96 dots per inch a pixel is 15 twips, so 310 x 233 pixels become 4650 x 3495. The result is a
// multiple of 15 by construction, which is why the expected sizes are too.
QSize twips(QSize pixels) { return pixels * 15; }

// The tighter side decides the scale, and the result is rounded to whole pixels. For 642 x 482 in
// 5055 x 3495 the height decides: 3495 * 642 / 482 is about 4655 twips or 310.3 pixels, so 310
// pixels, 4650 twips. For 1002 x 502 the width decides: 5055 * 502 / 1002 is about 2532 twips or
// 168.8 pixels, so 169 pixels, 2535 twips.
TEST(FitArithmetic, PicturesAreFittedToTheBoxsHeightOrWidthByTheirProportions) {
    struct Case {
        const char* what;
        // Two pixels more each way than the picture itself, so 640 x 480 is entered as 642 x 482.
        // The border takes part in the proportions, which moves the results slightly off the pure
        // 4:3 or 2:1 values.
        QSize boxOuter;  // the picture box's outer size: the picture and its border
        double BW, BH;
        QSize expectedTwips;
    } cases[] = {
        // About 4660 x 3495 and 2621 x 3495, up to the border and whole pixels.
        {"4:3, relatively taller than the box", {642, 482}, 5055, 3495, {4650, 3495}},
        {"portrait", {482, 642}, 5055, 3495, {2625, 3495}},
        // Relatively wider than the box: its width is the box's, its height follows.
        {"2:1", {1002, 502}, 5055, 3495, {5055, 2535}},
        {"3:1", {3002, 1002}, 5055, 3495, {5055, 1680}},
        {"exactly the box's proportions", {337, 233}, 5055, 3495, {5055, 3495}},
        // The empty picture: the picture box keeps its design size of 375 x 855 twips.
        {"the empty picture", {25, 57}, 5055, 3495, {1530, 3495}},
        // A hair-thin picture still shows one row or column.
        {"a line across", {16386, 3}, 5055, 3495, {5055, 15}},
        {"a line down", {3, 16386}, 5055, 3495, {15, 3495}},
        {"4:3 in the full view", {642, 482}, 12780, 8500, {11325, 8505}},
        {"16:9 in the full view", {3202, 1802}, 12780, 8500, {12780, 7185}},
        // The box's own proportions at a box height of 566 2/3 pixels: fitted to the width,
        // the height rounded once; a fit to the height would round it twice and widen it.
        {"3:2 in a 3:2 box of fractional pixels", {300, 200}, 12750, 8500, {12750, 8505}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twips(fitImageSize(c.boxOuter, c.BW, c.BH)), c.expectedTwips) << c.what;
}

// Gives each test its own directory with two pictures that the height limits, one that the width
// limits, and two files that are no pictures.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The space in the directory name makes the quoted command lines carry a path that would
        // fall apart if it were split at spaces.
        ASSERT_TRUE(QDir(dir.path()).mkdir("Meine Bilder"));
        landscape = writePicture(dir.filePath("Meine Bilder/quer.jpg"), 640, 480);
        portrait = writePicture(dir.filePath("Meine Bilder/hoch.jpg"), 480, 640);
        wide = writePicture(dir.filePath("breit.png"), 1000, 500);
        // Opening for writing is enough to create the file with no bytes in it; the temporary
        // QFile closes it at the end of the statement.
        QFile(dir.filePath("leer.jpg")).open(QIODevice::WriteOnly);
        // The text reaches the disk at the latest when this QFile is destroyed at the end of
        // SetUp, before a test body opens the file.
        QFile text(dir.filePath("text.jpg"));
        text.open(QIODevice::WriteOnly);
        text.write("Das ist kein Bild.\n");
    }
    // The directory is deleted with the fixture, after the test body and its TestApp are gone, so
    // the files exist as long as a window may read them.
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
    // Three quotes, none of them at the start: one before the sixth character, one further inside
    // the path and one at the end. The second position counts the quote already inserted.
    // Stripping only a surrounding pair would leave some of them in Tag.
    TestApp app(QString(quoted).insert(5, '"').insert(12, '"') + "\"");
    EXPECT_EQ(app.ctx->windows.get<Form1>().Tag, landscape);
}

TEST_F(Form1Test, AWidePictureOnTheCommandLineIsFittedToTheBoxsWidth) {
    TestApp app(wide);
    // 5055 twips are 337 pixels; the height follows from the bordered size 1002 x 502 as 168.8
    // pixels, rounded to 169.
    EXPECT_EQ(app.ctx->windows.get<Form1>().Image1->size(), QSize(337, 169));
}

TEST_F(Form1Test, AnEmptyCommandLineShowsAnEmptyPictureAndKeepsTheDesignCaption) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    EXPECT_EQ(form.Tag, "");
    EXPECT_EQ(form.Caption(), "Quorvane");
    // An empty picture still goes through the fit, with the picture box's design size of 25 x 57
    // pixels: 3495 * 25 / 57 is about 1533 twips, so 102 pixels or 1530 twips.
    EXPECT_EQ(twips(form.Image1->size()), QSize(1530, 3495));  // about 1533 x 3495
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(Form1Test, ACommandLineThatIsNoPictureBeepsOnceAfterTagAndCaptionAreSet) {
    for (const QString& path :
         {dir.filePath("fehlt.jpg"), dir.filePath("leer.jpg"), dir.filePath("text.jpg")}) {
        // A new TestApp for each path, so the beep count starts at zero and the image control at
        // its design size.
        TestApp app("\"" + path + "\"");
        Form1& form = app.ctx->windows.get<Form1>();
        EXPECT_EQ(app.beeper->count, 1) << path.toStdString();
        EXPECT_EQ(form.Tag, path);
        EXPECT_EQ(form.Caption(), "Quorvane - " + path);
        EXPECT_TRUE(form.Image1->picture().isEmpty());
        // The failed load never gets as far as resizing the control, unlike the empty command
        // line, which fits an empty picture to 1530 x 3495.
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
    // Fatal on purpose: the lines below index the first request, which would be out of range if
    // the dialog had not been asked.
    ASSERT_EQ(app.chooser->requests.size(), 1);
    // The design's filter first, so the dialog selects it; then every format the loader reads.
    const QStringList filters = app.chooser->requests[0].nameFilters;
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Bilder *.JPG, *.BMP, *.GIF (*.jpg *.bmp *.gif)");
    EXPECT_TRUE(app.chooser->requests[0].selectedFilter.isEmpty());
    ASSERT_TRUE(filters[1].startsWith("Alle Bilder (")) << filters[1].toStdString();
    // The prefix "Alle Bilder (" is 13 characters long, and chopping one more removes the closing
    // bracket, which leaves the masks separated by spaces. The loop below asks only that the
    // listed masks are among them, so further formats do not break the test.
    const QStringList masks = filters[1].mid(13).chopped(1).split(' ');
    for (const char* mask : {"*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.png", "*.tif", "*.tiff",
                             "*.webp", "*.heic", "*.heif", "*.avif", "*.jxl", "*.svg", "*.svgz"})
        EXPECT_TRUE(masks.contains(mask)) << mask;
    EXPECT_FALSE(app.chooser->requests[0].multiple);
}

TEST_F(Form1Test, RTurnsTheShownPictureAndFitsItAgainAtItsTurnedSize) {
    // A portrait whose top-left quarter is red, the rest blue.
    QImage upright(480, 640, QImage::Format_RGB32);
    upright.fill(Qt::blue);
    // The red quarter is 240 x 320, so exactly one corner of the picture is red and its place
    // tells all four orientations apart. The size alone could not tell upright from upside down.
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) upright.setPixel(x, y, qRgb(255, 0, 0));
    const QString turnable = dir.filePath("drehbar.png");
    ASSERT_TRUE(upright.save(turnable));
    TestApp app(turnable);
    Form1& form = app.ctx->windows.get<Form1>();
    app.ctx->windows.Show(Form1::kName);
    QApplication::setActiveWindow(&form);
    // Waits until the window is really active, so that the key presses below do not depend on how
    // fast it is shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QByteArray before = testing::fileBytes(turnable);
    // The steps build on one another, each turning what the one before left. Clockwise the red
    // corner goes from left/top to right/top to right/bottom; two steps back bring it upright, and
    // a third takes it to left/bottom.
    struct Step {
        const char* what;
        QKeyCombination key;
        QSize twipsSize;   // as the landscape or the portrait of that size is fitted
        QPoint redCorner;  // which corner of the shown pixels is red: 0 left/top, 1 right/bottom
    } steps[] = {
        {"R: a quarter clockwise, landscape", Qt::Key_R, {4650, 3495}, {1, 0}},
        {"R again: upside down", Qt::Key_R, {2625, 3495}, {1, 1}},
        {"Shift+R: back a quarter", Qt::SHIFT | Qt::Key_R, {4650, 3495}, {1, 0}},
        {"Shift+R again: upright", Qt::SHIFT | Qt::Key_R, {2625, 3495}, {0, 0}},
        {"Shift+R once more: a quarter counter-clockwise",
         Qt::SHIFT | Qt::Key_R,
         {4650, 3495},
         {0, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(&form, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(twips(form.Image1->size()), step.twipsSize);
        const QImage& pixels = form.Image1->picture().pixels;
        // Scales the 0 or 1 to the last valid index: in pixels 310 wide, 1 gives column 309.
        const QPoint corner(step.redCorner.x() * (pixels.width() - 1),
                            step.redCorner.y() * (pixels.height() - 1));
        // Blue has a red part of 0, so 255 can only come from the red quarter.
        EXPECT_EQ(QColor(pixels.pixel(corner)).red(), 255);
        EXPECT_EQ(form.Image1->pos(), QPoint(40, 48));
    }
    EXPECT_EQ(testing::fileBytes(turnable), before) << "the turn is never written to the file";

    // The same file is opened while it is still shown a quarter counter-clockwise. Had that turn
    // been kept, the size would be 4650 x 3495 here, and the R after it would lead back to the
    // portrait size.
    app.chooser->answer({turnable});
    form.Command1_Click();
    EXPECT_EQ(twips(form.Image1->size()), QSize(2625, 3495)) << "a picture opened anew is upright";
    QTest::keyClick(&form, Qt::Key_R);
    EXPECT_EQ(twips(form.Image1->size()), QSize(4650, 3495)) << "and turns from upright";
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(Form1Test, AWidePictureKeepsItsProportionsWhicheverPictureCameBefore) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    // One predecessor is fitted to 310 x 233 pixels, the other to 175 x 233. A fit that started
    // from the control's current size would give the wide picture two different results.
    for (const QString& before : {landscape, portrait}) {
        app.chooser->answer({before});
        form.Command1_Click();
        app.chooser->answer({wide});
        form.Command1_Click();
        EXPECT_EQ(form.Image1->size(), QSize(337, 169)) << qPrintable(before);
        EXPECT_EQ(form.Image1->picture().path, wide);
    }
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
    // Tag and caption already name the rejected file while the picture and its path are still the
    // old ones, so after a failure Tag does not tell which picture is shown.
    EXPECT_EQ(form.Tag, text);
    EXPECT_EQ(form.Caption(), "Quorvane - " + text);
    EXPECT_EQ(form.Image1->picture().path, portrait);
    EXPECT_EQ(twips(form.Image1->size()), QSize(2625, 3495));
}

TEST_F(Form1Test, CancellingOpenChangesNothing) {
    TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    app.chooser->cancel();
    form.Command1_Click();  // before any picture: not even the empty path is opened
    EXPECT_EQ(form.Caption(), "Quorvane");
    EXPECT_EQ(form.Tag, QString());

    app.chooser->answer({landscape});
    form.Command1_Click();
    const QImage shown = form.Image1->picture().pixels;
    const QSize size = form.Image1->size();
    const QString media = dir.filePath("musik.mp3");
    // A full path goes in, but the request checked at the end carries only the file name, while
    // the dialog's own FileName keeps the whole path after the cancel.
    form.CommonDialog1.FileName = media;  // as the media player leaves it
    app.chooser->cancel();
    form.Command1_Click();

    EXPECT_EQ(form.Tag, landscape);
    EXPECT_EQ(form.Caption(), "Quorvane - " + landscape);
    EXPECT_EQ(form.Image1->picture().path, landscape);
    EXPECT_EQ(form.Image1->picture().pixels, shown);
    EXPECT_EQ(form.Image1->size(), size);
    EXPECT_EQ(form.CommonDialog1.FileName, media);  // kept for the next use
    EXPECT_FALSE(form.CommonDialog1.CancelError);
    EXPECT_EQ(app.beeper->count, 0);
    EXPECT_EQ(app.chooser->requests.last().fileName, "musik.mp3");  // what the dialog offered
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
    // The ampersand marks the access key and is part of the text the label returns, though it is
    // not displayed as such.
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
    // 300 characters of UTF-16 take 600 bytes, the least the buffer must hold. Without this growth
    // the later check for an unchanged size would prove nothing.
    ASSERT_GE(grown, 600);

    // A QPointer becomes null when its object is destroyed, so it can show that the window is gone
    // without touching freed memory.
    QPointer<Form1> first = &app.ctx->windows.get<Form1>();
    app.ctx->windows.Unload("Form1");
    // The window is destroyed by a deferred delete, which has to be carried out before the pointer
    // can be checked for null.
    testing::flushDeletes();
    EXPECT_EQ(app.lastUnloads, 1);  // the program would end here
    ASSERT_TRUE(first.isNull()) << "the window was not destroyed";

    // Loaded afresh: the command line is read again and Tag starts from it again, through the
    // buffer the first window left, which keeps its size and now starts with the new result.
    EXPECT_EQ(app.ctx->windows.get<Form1>().Tag, landscape);
    const QByteArray& buffer = app.ctx->windowLevel<ReplaceState>().sBuffer;
    EXPECT_EQ(app.ctx->windowLevel<ReplaceState>().BufferLen, grown);
    EXPECT_EQ(buffer.size(), grown);
    // The buffer holds raw UTF-16, so the path is compared as bytes, two for each code unit.
    const QByteArray written(reinterpret_cast<const char*>(landscape.utf16()),
                             landscape.size() * 2);
    EXPECT_TRUE(buffer.startsWith(written));
    // The length 2 is given because the zero byte would otherwise end the literal. An x is stored
    // as its own byte followed by zero, and ten in a row beyond the new path can only be left from
    // the long text.
    EXPECT_TRUE(buffer.mid(written.size()).contains(QByteArray("x\0", 2).repeated(10)))
        << "the long text's end is kept";
}

}  // namespace
}  // namespace quorvane
