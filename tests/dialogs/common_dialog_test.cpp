/*
 * Checks the dialog control's translation work without opening a window: filter strings into name
 * filters, chosen paths into the FileName text, and settings into chooser requests. Each fixture
 * test scripts an answer or a cancel first, then calls ShowOpen or ShowSave, then looks at
 * FileName, the error number or the recorded requests. FileName is both input and output, so one
 * call's result shapes the next request.
 */
#include "dialogs/common_dialog.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"

namespace quorvane {
namespace {

using testing::ScriptedChooser;

// Labels and masks alternate between bars. A label is kept as it stands, even if it already lists
// patterns, and its mask follows in parentheses with semicolons dropped: "Alle|*" gives "Alle
// (*)".
TEST(CommonDialogFilter, PairsBecomeNameFilters) {
    struct Case {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"Bilder *.JPG, *.BMP, *.GIF|*.jpg; *.bmp; *.gif",
         {"Bilder *.JPG, *.BMP, *.GIF (*.jpg *.bmp *.gif)"}},
        {"Medien/alle Dateien *.*|*.*", {"Medien/alle Dateien *.* (*.*)"}},
        {"Diashow-Listen (*.dia)|*.dia|Alle|*", {"Diashow-Listen (*.dia) (*.dia)", "Alle (*)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonDialog::nameFilters(c.filter), c.expected) << c.filter.toStdString();
}

TEST(CommonDialogResult, OneFileIsAPlainPathSeveralAreFolderAndNamesSeparatedByNul) {
    EXPECT_EQ(CommonDialog::resultText({"/bilder/a.jpg"}), "/bilder/a.jpg");
    const QString several =
        CommonDialog::resultText({"/bilder/a.jpg", "/bilder/b.jpg", "/bilder/c.jpg"});
    // Built piece by piece because a NUL inside a plain literal would end the string there. The
    // folder appears once, without a trailing slash.
    EXPECT_EQ(several,
              QString("/bilder") + QChar(0) + "a.jpg" + QChar(0) + "b.jpg" + QChar(0) + "c.jpg");
    EXPECT_FALSE(several.endsWith(QChar(0)));
}

class CommonDialogTest : public ::testing::Test {
protected:
    // Declared before dialog, whose constructor takes it; members are built in this order.
    ScriptedChooser chooser;
    CommonDialog dialog{chooser};
};

TEST_F(CommonDialogTest, CancelWithoutCancelErrorReturnsAndKeepsTheFileName) {
    dialog.FileName = "/bilder/vorher.jpg";
    chooser.cancel();
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, "/bilder/vorher.jpg");
}

TEST_F(CommonDialogTest, CancelWithCancelErrorRaises32755AndKeepsTheFileName) {
    dialog.CancelError = true;
    dialog.FileName = "/bilder/vorher.jpg";
    chooser.cancel();
    try {
        dialog.ShowSave();
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 32755);
    }
    EXPECT_EQ(dialog.FileName, "/bilder/vorher.jpg");
}

TEST_F(CommonDialogTest, AChoiceLongerThanTheBufferRaises20476) {
    // The buffer holds 260 characters: the path and its closing NUL, or for several files
    // the folder, the names, their separators and two closing NULs.
    const QString fits = "/" + QString(258, 'a');
    // One character past the limit: 1 + 259 is 260, and the closing NUL makes 261, while fits
    // comes to exactly 260.
    const QString tooLong = "/" + QString(259, 'a');
    chooser.answer({fits});
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, fits);

    dialog.Flags = 0x80200;
    const QString folder = "/" + QString(240, 'b');
    // Folder 1 + 240 = 241; three names of 5 characters with a separator before each make 18; two
    // closing NULs bring it to 261.
    chooser.answer({folder + "/1.jpg", folder + "/2.jpg", folder + "/3.jpg"});  // 241+18+2 = 261
    try {
        dialog.ShowOpen();
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 20476);
    }
    // A failed call must leave the last good result in place, as a cancel does.
    EXPECT_EQ(dialog.FileName, fits);

    chooser.answer({tooLong});
    EXPECT_THROW(dialog.ShowOpen(), VbError);
}

TEST_F(CommonDialogTest, SettingsGoToTheChooserAndStayForTheNextUse) {
    dialog.Filter = "Bilder (*.jpg)|*.jpg";
    dialog.Flags = 0x80200;
    dialog.DefaultExt = "dia";
    dialog.FileName = "/bilder/a.jpg";
    chooser.answer({"/bilder/b.jpg"});
    dialog.ShowOpen();
    // A cancelled use still records its request, so the second set of settings can be examined.
    chooser.cancel();
    dialog.ShowSave();

    ASSERT_EQ(chooser.requests.size(), 2);
    const ChooserRequest& open = chooser.requests[0];
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.multiple);
    EXPECT_FALSE(open.confirmOverwrite);
    EXPECT_EQ(open.directory, "/bilder");
    EXPECT_EQ(open.fileName, "a.jpg");
    EXPECT_EQ(open.defaultSuffix, "dia");
    const ChooserRequest& save = chooser.requests[1];
    EXPECT_TRUE(save.save);
    EXPECT_TRUE(save.multiple);  // Flags kept from the earlier use
    // The first call stored /bilder/b.jpg in FileName, and the second request took its name from
    // there.
    EXPECT_EQ(save.fileName, "b.jpg");
    EXPECT_EQ(save.nameFilters, open.nameFilters);
}

TEST_F(CommonDialogTest, TheChosenPathsComeBackAsTheChooserNamesThemWhateverTheDefaultExtension) {
    // The default extension is the chooser's to add, to typed names only: a picture without
    // extension picked from the list after a list-file dialog is no ".dia" file.
    dialog.DefaultExt = "dia";
    chooser.answer({"/bilder/urlaub"});
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/bilder/urlaub");
    dialog.Flags = 0x80200;
    chooser.answer({"/bilder/a", "/bilder/b"});
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, QString("/bilder") + QChar(0) + "a" + QChar(0) + "b");
}

TEST_F(CommonDialogTest, AMultipleSelectionResultOffersItsFolderNextTime) {
    dialog.FileName = QString("/bilder") + QChar(0) + "a.jpg" + QChar(0) + "b.jpg";
    chooser.cancel();
    dialog.ShowOpen();
    EXPECT_EQ(chooser.requests[0].directory, "/bilder");
    // With several names after the folder there is no single one to offer, so only the folder
    // carries over.
    EXPECT_EQ(chooser.requests[0].fileName, "");
}

}  // namespace
}  // namespace quorvane
