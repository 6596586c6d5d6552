// Stepping through the pictures of a folder: which files count, in which order, where a step
// from a given file lands, and that changes to the folder are seen at the next step.
#include "viewer/browse/folder_navigator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "pictures/picture_loader.h"

namespace quorvane {
namespace {

// Makes the entries of a folder: "name" an empty file, "name/" a folder, "name->target" a link.
void makeEntries(const QString& folder, const std::vector<QString>& entries) {
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            ASSERT_TRUE(QDir(folder).mkdir(entry.chopped(1)));
        } else if (entry.contains("->")) {
            const QStringList parts = entry.split("->");
            ASSERT_TRUE(QFile::link(parts[1], folder + '/' + parts[0]));
        } else {
            QFile file(folder + '/' + entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
}

// Sets the folder's modification time an hour back, so a listing of it is trusted until it
// changes again.
void ageFolder(const QString& folder) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

class FolderNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.path() + '/' + name; }
    QString stepName(const QString& from, FolderStep step) {
        const QString to = navigator.step(path(from), step);
        return to.isEmpty() ? QString() : QFileInfo(to).fileName();
    }

    QTemporaryDir dir;
    FolderNavigator navigator{picture_loader::fileMasks()};
};

TEST_F(FolderNavigatorTest, ListsPicturesInNaturalOrder) {
    makeEntries(dir.path(), {"IMG_10.jpg", "img_9.JPG", "IMG_1.jpeg", "Äpfel.png", "Apfel.png",
                             "Zebra.gif", "Ähre.heic", "b.tif", "a.webp", "c.AVIF", "d.jxl",
                             ".hidden.jpg", "notes.txt", "jpg", "folder.png/", "link.bmp->b.tif",
                             "dangling.jpg->missing.jpg", "dirlink.jpg->folder.png"});
    const folder_listing::Listing listing =
        folder_listing::list(dir.path(), folder_listing::NameFilter(picture_loader::fileMasks()));
    EXPECT_TRUE(listing.readable);
    EXPECT_EQ(listing.names.join(' ').toStdString(),
              "a.webp Ähre.heic Apfel.png Äpfel.png b.tif c.AVIF d.jxl IMG_1.jpeg img_9.JPG "
              "IMG_10.jpg link.bmp Zebra.gif");
}

TEST_F(FolderNavigatorTest, UnreadableFolderHasNoPictures) {
    const folder_listing::Listing listing = folder_listing::list(
        path("missing"), folder_listing::NameFilter(picture_loader::fileMasks()));
    EXPECT_FALSE(listing.readable);
    EXPECT_TRUE(listing.names.isEmpty());
    EXPECT_EQ(stepName("missing/a.jpg", FolderStep::Next), QString());
}

TEST_F(FolderNavigatorTest, StepsFromEachPlace) {
    makeEntries(dir.path(), {"a.jpg", "B.png", "c 2.gif", "c 10.gif", ".d.jpg", "e.txt"});
    struct Case {
        const char* from;
        FolderStep step;
        const char* to;  // empty: the step does nothing
    };
    const Case cases[] = {
        {"a.jpg", FolderStep::Next, "B.png"},
        {"B.png", FolderStep::Next, "c 2.gif"},
        {"c 2.gif", FolderStep::Next, "c 10.gif"},
        {"c 10.gif", FolderStep::Previous, "c 2.gif"},
        {"B.png", FolderStep::Previous, "a.jpg"},
        {"B.png", FolderStep::First, "a.jpg"},
        {"B.png", FolderStep::Last, "c 10.gif"},
        // At the ends nothing happens, without wrap-around.
        {"a.jpg", FolderStep::Previous, ""},
        {"a.jpg", FolderStep::First, ""},
        {"c 10.gif", FolderStep::Next, ""},
        {"c 10.gif", FolderStep::Last, ""},
        // A shown file that is no picture by its name keeps its place in the order.
        {"b.dat", FolderStep::Next, "B.png"},
        {"b.dat", FolderStep::Previous, "a.jpg"},
        {"e.txt", FolderStep::Previous, "c 10.gif"},
        {"e.txt", FolderStep::Next, ""},
        {"e.txt", FolderStep::Last, "c 10.gif"},
        {"0.dat", FolderStep::First, "a.jpg"},
        // A hidden file given as the shown one steps among the others.
        {".d.jpg", FolderStep::Next, "a.jpg"},
        {"", FolderStep::Next, ""},
    };
    for (const Case& c : cases) {
        const QString to = QString::fromUtf8(c.from).isEmpty()
                               ? navigator.step(QString(), c.step)
                               : stepName(QString::fromUtf8(c.from), c.step);
        EXPECT_EQ(to.toStdString(), c.to) << c.from << " step " << int(c.step);
    }
}

TEST_F(FolderNavigatorTest, SeesChangesAtTheNextStep) {
    makeEntries(dir.path(), {"a.jpg", "b.jpg", "d.jpg"});
    ageFolder(dir.path());
    EXPECT_EQ(stepName("a.jpg", FolderStep::Next).toStdString(), "b.jpg");
    // Removed: skipped. Added: in its place in the order.
    ASSERT_TRUE(QFile::remove(path("b.jpg")));
    EXPECT_EQ(stepName("a.jpg", FolderStep::Next).toStdString(), "d.jpg");
    makeEntries(dir.path(), {"c.jpg"});
    EXPECT_EQ(stepName("a.jpg", FolderStep::Next).toStdString(), "c.jpg");
    ASSERT_TRUE(QFile::rename(path("d.jpg"), path("0.jpg")));
    EXPECT_EQ(stepName("a.jpg", FolderStep::First).toStdString(), "0.jpg");
    EXPECT_EQ(stepName("c.jpg", FolderStep::Next).toStdString(), "");
}

TEST_F(FolderNavigatorTest, SeesChangesMadeJustAfterTheFolderWasRead) {
    // A change in the same clock tick as the reading leaves the folder's time as it was read.
    makeEntries(dir.path(), {"a.jpg", "b.jpg", "c.jpg"});
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[1] = times[0];
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    EXPECT_EQ(stepName("a.jpg", FolderStep::Next).toStdString(), "b.jpg");
    ASSERT_TRUE(QFile::remove(path("b.jpg")));
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    EXPECT_EQ(stepName("a.jpg", FolderStep::Next).toStdString(), "c.jpg");
}

TEST_F(FolderNavigatorTest, PeekUsesTheReadFolderWithoutWaiting) {
    makeEntries(dir.path(), {"a.jpg", "b.jpg"});
    EXPECT_EQ(navigator.step(path("a.jpg"), FolderStep::Next), path("b.jpg"));
    EXPECT_EQ(navigator.peek(path("b.jpg"), FolderStep::Previous), path("a.jpg"));
    EXPECT_EQ(navigator.peek(path("b.jpg"), FolderStep::Next), QString());
    EXPECT_EQ(navigator.peek(path("elsewhere/b.jpg"), FolderStep::Previous), QString());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST_F(FolderNavigatorTest, StepsFollowAnOrderSetForTheFolder) {
    makeEntries(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ageFolder(dir.path());
    // The overview's order; d.jpg is not in it and follows at the end.
    navigator.setOrder(dir.path(), {"c.jpg", "a.jpg", "gone.jpg", "b.jpg"});
    struct Case {
        const char* from;
        FolderStep step;
        const char* to;
    } cases[] = {
        {"c.jpg", FolderStep::Next, "a.jpg"},     {"a.jpg", FolderStep::Next, "b.jpg"},
        {"b.jpg", FolderStep::Next, "d.jpg"},     {"d.jpg", FolderStep::Next, ""},
        {"a.jpg", FolderStep::Previous, "c.jpg"}, {"c.jpg", FolderStep::Previous, ""},
        {"b.jpg", FolderStep::First, "c.jpg"},    {"a.jpg", FolderStep::Last, "d.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepName(c.from, c.step).toStdString(), c.to) << c.from << " " << int(c.step);
    EXPECT_EQ(navigator.position(path("b.jpg")), (FolderPosition{3, 4}));
    // Another folder keeps its natural order; an empty list gives it back here.
    navigator.setOrder(dir.path(), {});
    EXPECT_EQ(stepName("c.jpg", FolderStep::Next).toStdString(), "d.jpg");
    EXPECT_EQ(navigator.position(path("b.jpg")), (FolderPosition{2, 4}));
}

}  // namespace
}  // namespace quorvane
