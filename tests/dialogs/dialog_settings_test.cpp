// The real file dialog keeps no settings: nothing of a QtProject.conf left by other Qt programs
// reaches it, and using it leaves no file in the configuration folder. It remembers its folder
// for the run only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "dialogs/common_dialog.h"
#include "platform/file_chooser.h"
#include "support/file_dialogs.h"
#include "support/pictures.h"
#include "support/qt_printers.h"

namespace quorvane {
namespace {

// What the dialog showed when it opened.
struct Opened {
    QString folder;
    QStringList history;
    QList<QUrl> sidebar;
};

using testing::whenDialogOpens;

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class DialogSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pictures.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        for (const char* name : {"a.jpg", "b.jpg"})
            testing::writePicture(pictures.filePath(name), 8, 8);
        // Each test program runs with a configuration folder of its own (support/test_main).
        config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(config.isEmpty());
        ASSERT_EQ(filesBelow(config), QStringList());
    }
    void TearDown() override { QFile::remove(config + "/QtProject.conf"); }

    // Opens the picture dialog with no name offered, notes what it shows, picks b.jpg.
    Opened openAndPick() {
        Opened opened;
        dialog.Filter = "Bilder (*.jpg)|*.jpg";
        dialog.FileName.clear();
        whenDialogOpens([&](QFileDialog* d) {
            opened = {d->directory().absolutePath(), d->history(), d->sidebarUrls()};
            d->selectFile(pictures.filePath("b.jpg"));
            static_cast<QDialog*>(d)->accept();
        });
        dialog.ShowOpen();
        EXPECT_EQ(dialog.FileName, pictures.filePath("b.jpg"));
        return opened;
    }

    QTemporaryDir pictures;
    QTemporaryDir elsewhere;  // where another program's dialog was last
    QString config;
    QtFileChooser chooser;
    CommonDialog dialog{chooser};
};

TEST_F(DialogSettingsTest, UsingTheDialogLeavesNoFileInTheConfigurationFolder) {
    openAndPick();
    openAndPick();
    EXPECT_EQ(filesBelow(config), QStringList());
}

TEST_F(DialogSettingsTest, AQtProjectConfOfAnotherProgramNeitherReachesTheDialogNorChanges) {
    const QString seen = QUrl::fromLocalFile(elsewhere.path()).toString();
    const QByteArray seeded = QStringLiteral(
                                  "[FileDialog]\n"
                                  "history=%1\n"
                                  "lastVisited=%1\n"
                                  "shortcuts=file:, %1\n"
                                  "sidebarWidth=90\n"
                                  "viewMode=Detail\n")
                                  .arg(seen)
                                  .toUtf8();
    QFile conf(config + "/QtProject.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly) && conf.write(seeded) == seeded.size());
    conf.close();

    const Opened opened = openAndPick();
    EXPECT_NE(opened.folder, QDir(elsewhere.path()).absolutePath());
    EXPECT_FALSE(opened.history.contains(elsewhere.path()))
        << opened.history.join(", ").toStdString();
    EXPECT_FALSE(opened.sidebar.contains(QUrl::fromLocalFile(elsewhere.path())));

    EXPECT_EQ(filesBelow(config), QStringList{"QtProject.conf"});
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(conf.readAll()), QString::fromUtf8(seeded));
}

TEST_F(DialogSettingsTest, WhileTheProgramRunsTheDialogOpensWhereItWasLast) {
    openAndPick();  // ends in the pictures' folder
    EXPECT_EQ(openAndPick().folder, QDir(pictures.path()).absolutePath());
}

}  // namespace
}  // namespace quorvane
