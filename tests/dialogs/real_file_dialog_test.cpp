// The dialog control over Qt's real QFileDialog, answered as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/common_dialog.h"
#include "platform/errors.h"
#include "platform/file_chooser.h"
#include "support/file_dialogs.h"
#include "support/pictures.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

namespace quorvane {
namespace {

using testing::whenDialogOpens;

// Runs CommonDialog through QtFileChooser and answers the dialog from inside. Each test sets the
// control's properties, hands whenDialogOpens a callback that acts on the open dialog, and then
// calls ShowOpen or ShowSave; the callback has to be registered before that call. What the control
// ends up with in FileName, or the error it raises, is the result under test. The cast is needed
// because QFileDialog makes accept() protected while QDialog has it public; the virtual call still
// reaches QFileDialog's version.
void accept(QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); }

class RealFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.jpg", "b.jpg", "DSC0001.JPG"})
            testing::writePicture(dir.filePath(name), 8, 8);
        // Opening for writing is enough to create the file. It gives the *.jpg mask something to
        // leave out.
        QFile text(dir.filePath("notizen.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QtFileChooser chooser;
    // Built from chooser, so chooser must stay declared above it.
    CommonDialog dialog{chooser};
};

TEST_F(RealFileDialogTest, OneChosenFileComesBackAsItsPath) {
    dialog.Filter = "Bilder (*.jpg)|*.jpg";
    // The name offered differs from the one picked, so a FileName that was merely left unchanged
    // fails the test.
    dialog.FileName = dir.filePath("a.jpg");
    whenDialogOpens([&](QFileDialog* d) {
        d->selectFile(dir.filePath("b.jpg"));
        accept(d);
    });
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, dir.filePath("b.jpg"));
}

TEST_F(RealFileDialogTest, SeveralChosenFilesComeBackAsFolderAndNames) {
    dialog.Flags = 0x80200;
    dialog.FileName = dir.filePath("a.jpg");
    whenDialogOpens([&](QFileDialog* d) {
        d->selectFile("\"a.jpg\" \"b.jpg\"");
        accept(d);
    });
    dialog.ShowOpen();
    // The folder comes first, then each name, with a null character between them and none at the
    // end. The nulls are added as QChar because a null inside a literal would cut the string
    // short.
    EXPECT_EQ(dialog.FileName, dir.path() + QChar(0) + "a.jpg" + QChar(0) + "b.jpg");
}

TEST_F(RealFileDialogTest, CancelRaises32755WhenCancelErrorIsOn) {
    dialog.CancelError = true;
    whenDialogOpens([](QFileDialog* d) { d->reject(); });
    try {
        dialog.ShowOpen();
        // Reached only if ShowOpen returns normally; FAIL then ends the test.
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 32755);
    }
}

TEST_F(RealFileDialogTest, ATypedNameWithoutExtensionIsSavedWithTheDefaultExtension) {
    dialog.Filter = "Diashow-Listen (*.dia)|*.dia";
    dialog.DefaultExt = "dia";
    dialog.FileName = dir.filePath("a.jpg");  // offers the folder
    whenDialogOpens([&](QFileDialog* d) {
        // No such file exists, so this stands for a typed name: "urlaub" with the default
        // extension "dia" must become "urlaub.dia".
        d->selectFile("urlaub");
        accept(d);
    });
    dialog.ShowSave();
    EXPECT_EQ(dialog.FileName, dir.filePath("urlaub.dia"));
}

TEST_F(RealFileDialogTest, AFileWithoutExtensionPickedFromTheListKeepsItsName) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The format is named because the file name has no extension to take it from.
    ASSERT_TRUE(picture.save(dir.filePath("urlaub"), "JPEG"));
    dialog.Filter = "Alle Dateien|*";
    dialog.DefaultExt = "dia";  // left by a list-file dialog
    dialog.FileName = dir.filePath("a.jpg");
    whenDialogOpens([&](QFileDialog* d) {
        auto* model = d->findChild<QFileSystemModel*>();
        auto* list = d->findChild<QListView*>("listView");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(list, nullptr);
        QModelIndex picked;
        // The model lists folders in the background, so the index may stay invalid for a while.
        // The condition stores the index it finds for use below.
        ASSERT_TRUE(testing::waitUntil(
            [&] { return (picked = model->index(dir.filePath("urlaub"))).isValid(); }, 5000));
        // Selecting the row stands for a click in the list, unlike the typed name in the save
        // test.
        list->selectionModel()->select(
            picked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        accept(d);
    });
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, dir.filePath("urlaub"));
}

TEST_F(RealFileDialogTest, UpperCaseCameraNamesShowUnderALowerCaseMask) {
    dialog.Filter = "Bilder (*.jpg)|*.jpg";
    dialog.FileName = dir.filePath("a.jpg");
    QStringList shown;
    whenDialogOpens([&](QFileDialog* d) {
        auto* model = d->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex folder = model->index(dir.path());
        // Three of the four files in the folder match the mask; notizen.txt must not be counted.
        ASSERT_TRUE(testing::waitUntil([&] { return model->rowCount(folder) == 3; }, 5000));
        for (int row = 0; row < model->rowCount(folder); ++row)
            shown << model->index(row, 0, folder).data().toString();
        d->reject();
    });
    dialog.ShowOpen();
    // The sort is case-sensitive, so "DSC0001.JPG" comes before "a.jpg".
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"DSC0001.JPG", "a.jpg", "b.jpg"}));
}

}  // namespace
}  // namespace quorvane
