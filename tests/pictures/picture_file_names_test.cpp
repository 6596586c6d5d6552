// Pictures whose names are not UTF-8: the loader, the decoding workers and the animation frames
// read the file that the name's bytes name, not the one named by the UTF-8 of the same letters.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "pictures/picture_loader.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::errorOf;
using testing::gifBytes;
using testing::writeBytes;
using testing::writePicture;

// Latin-1 "äöü": bytes that are no UTF-8.
const QByteArray kLatin1 = QByteArrayLiteral("bild-\xe4\xf6\xfc");

// Moves the file at the ASCII name `from` in dir to the name of those bytes; its escaped path.
QString renamed(const QTemporaryDir& dir, const char* from, const QByteArray& bytes) {
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    if (::rename((folder + from).constData(), (folder + bytes).constData()) != 0) return {};
    return file_names::fromLocalBytes(folder + bytes);
}

QImage filled(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct Way {
    const char* name;
    std::function<Picture(const QString&)> load;  // opens and decodes at the picture's size
};

const Way kWays[] = {
    {"the loader",
     [](const QString& path) {
         Picture picture = picture_loader::open(path);
         picture_loader::decode(picture, {});
         return picture;
     }},
    {"the decoding workers",
     [](const QString& path) {
         worker_pool::start();
         Picture picture = worker_pool::open(path);
         worker_pool::decode(picture, {});
         return picture;
     }},
};

// Beside the Latin-1 named picture lies a UTF-8 named one of the same letters, in another
// colour, so that opening the wrong one of the two shows.
TEST(PictureFileNames, ALatin1NamedPictureOpensAsItsBytesNameIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writePicture(dir.filePath("blue.png"), filled(Qt::blue), "png"));
    const QString latin1 = renamed(dir, "blue.png", kLatin1 + ".png");
    ASSERT_FALSE(latin1.isEmpty());
    ASSERT_TRUE(
        writePicture(dir.filePath(QString::fromUtf8("bild-äöü.png")), filled(Qt::red), "png"));
    const QString missing =
        file_names::fromLocalBytes(QFile::encodeName(dir.path()) + '/' + kLatin1 + "-fehlt.png");
    ASSERT_TRUE(writePicture(dir.filePath(QString::fromUtf8("bild-äöü-fehlt.png")), filled(Qt::red),
                             "png"));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        Picture picture;
        ASSERT_EQ(errorOf([&] { picture = way.load(latin1); }), 0);
        EXPECT_EQ(picture.path, latin1);
        ASSERT_EQ(picture.pixels.size(), QSize(40, 30));
        EXPECT_EQ(QColor(picture.pixels.pixel(20, 15)), QColor(Qt::blue));
        // A Latin-1 name with no file is missing, though its letters' UTF-8 name is there.
        EXPECT_EQ(errorOf([&] { way.load(missing); }), err::kFileNotFound);
    }
}

TEST(PictureFileNames, ALatin1NamedAnimationGivesItsFrames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeBytes(dir.filePath("animation.gif"),
                           gifBytes({8, 8}, {{{0, 0, 8, 8}, 2}, {{0, 0, 8, 8}, 3}})));
    const QString latin1 = renamed(dir, "animation.gif", kLatin1 + ".gif");
    ASSERT_FALSE(latin1.isEmpty());
    worker_pool::start();
    pictures::AnimationBatch batch;
    ASSERT_EQ(errorOf([&] { batch = worker_pool::frames(latin1, {8, 8}, 0, 1 << 20); }), 0);
    ASSERT_EQ(batch.frames.size(), 2U);
    EXPECT_EQ(QColor(batch.frames[0].pixel(4, 4)), QColor(Qt::red));
    EXPECT_EQ(QColor(batch.frames[1].pixel(4, 4)), QColor(Qt::blue));
}

}  // namespace
}  // namespace quorvane
