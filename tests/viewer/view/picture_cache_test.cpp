// The prefetch of up to two pictures: a picture decoded ahead is used only while it still matches
// the file and the size it is shown at; anything else decodes as if nothing had been prefetched.
#include "viewer/view/picture_cache.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdlib>

#include "platform/errors.h"
#include "support/pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::writeBytes;
using testing::writePicture;

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { picture_cache::prefetch(QString(), {}, {}); }

    // Prefetches path for `shown` and waits until the worker is done.
    void prefetch(const QString& path, QSize shown) {
        picture_cache::prefetch(path, [shown](QSize) { return shown; }, {});
        QThreadPool::globalInstance()->waitForDone();
    }
    // Whether the middle of the pixels has that colour, within JPEG's rounding.
    static bool centreIs(const Picture& picture, const QColor& colour) {
        const QColor c =
            picture.pixels.pixelColor(picture.pixels.width() / 2, picture.pixels.height() / 2);
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <
               24;
    }
    // Decodes path the way FitPicture does; returns whether the prefetch served it.
    bool decode(const QString& path, QSize shown, Picture& picture) {
        const int before = picture_cache::hits();
        picture = picture_loader::open(path);
        picture_cache::decode(picture, shown);
        return picture_cache::hits() == before + 1;
    }

    QTemporaryDir dir;
};

TEST_F(PictureCache, ServesAMatchingPictureOnceAtItsShownSize) {
    const QString path = writePicture(dir.filePath("a.jpg"), 400, 300, Qt::blue);
    prefetch(path, {100, 75});
    Picture picture;
    EXPECT_TRUE(decode(path, {100, 75}, picture));
    EXPECT_EQ(picture.pixels.size(), QSize(100, 75));
    EXPECT_EQ(picture.size, QSize(400, 300));
    EXPECT_FALSE(decode(path, {100, 75}, picture)) << "a prefetched picture serves once";
}

TEST_F(PictureCache, KeepsTwoNeighboursUntilTheNextPrefetch) {
    const QString a = writePicture(dir.filePath("a.jpg"), 400, 300, Qt::blue);
    const QString b = writePicture(dir.filePath("b.jpg"), 400, 300, Qt::green);
    const QString c = writePicture(dir.filePath("c.jpg"), 400, 300, Qt::red);
    const auto shownFor = [](QSize) { return QSize(100, 75); };
    Picture picture;

    picture_cache::prefetch(QStringList{a, QString(), b}, shownFor, {});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(decode(b, {100, 75}, picture));
    EXPECT_TRUE(centreIs(picture, Qt::green));
    EXPECT_TRUE(decode(a, {100, 75}, picture));
    EXPECT_TRUE(centreIs(picture, Qt::blue));

    // A third path is not kept; a newer prefetch drops what an earlier one decoded.
    picture_cache::prefetch(QStringList{a, b, c}, shownFor, {});
    QThreadPool::globalInstance()->waitForDone();
    picture_cache::prefetch(QStringList{c}, shownFor, {});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(decode(a, {100, 75}, picture));
    EXPECT_FALSE(decode(b, {100, 75}, picture));
    EXPECT_TRUE(decode(c, {100, 75}, picture));
    EXPECT_TRUE(centreIs(picture, Qt::red));
}

TEST_F(PictureCache, DecodesAsUsualWhenAnythingDiffers) {
    const QString path = writePicture(dir.filePath("a.jpg"), 400, 300, Qt::blue);
    const QString other = writePicture(dir.filePath("b.jpg"), 400, 300, Qt::green);
    Picture picture;

    prefetch(path, {100, 75});
    EXPECT_FALSE(decode(other, {100, 75}, picture)) << "another path";
    EXPECT_TRUE(centreIs(picture, Qt::green));

    prefetch(path, {100, 75});
    EXPECT_FALSE(decode(path, {200, 150}, picture)) << "another shown size";
    EXPECT_EQ(picture.pixels.size(), QSize(200, 150));

    prefetch(path, {100, 75});
    writePicture(dir.filePath("a.jpg"), 400, 300, Qt::yellow);  // same size, new content
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(10),
                            QFileDevice::FileModificationTime);
    EXPECT_FALSE(decode(path, {100, 75}, picture)) << "a file changed since";
    EXPECT_TRUE(centreIs(picture, Qt::yellow));
}

TEST_F(PictureCache, ABrokenFileStillFailsWhereItIsShown) {
    const QString path = writePicture(dir.filePath("a.jpg"), 400, 300);
    prefetch(path, {100, 75});
    ASSERT_TRUE(writeBytes(path, QByteArray(64, 'x')));
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(10),
                            QFileDevice::FileModificationTime);
    try {
        Picture picture = picture_loader::open(path);
        picture_cache::decode(picture, {100, 75});
        ADD_FAILURE() << "a broken file decoded";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), err::kInvalidPicture);
    }

    // A PNG cut in half: its header opens, its pixels fail on the worker. The failure is not
    // kept: decoding it where it is shown fails as it would without the prefetch.
    const QString whole = writePicture(dir.filePath("ganz.png"), 400, 300);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString broken = dir.filePath("halb.png");
    ASSERT_TRUE(writeBytes(broken, file.readAll().left(file.size() / 2)));
    prefetch(broken, {100, 75});
    const int before = picture_cache::hits();
    Picture picture = picture_loader::open(broken);
    ASSERT_EQ(picture.size, QSize(400, 300));
    try {
        picture_cache::decode(picture, {100, 75});
        ADD_FAILURE() << "the half PNG decoded";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), err::kInvalidPicture);
    }
    EXPECT_TRUE(picture.pixels.isNull());
    EXPECT_EQ(picture_cache::hits(), before);
}

}  // namespace
}  // namespace quorvane
