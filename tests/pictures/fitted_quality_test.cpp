// Pictures fitted by the loader are area averages of what the file holds, in every format: a
// one-pixel checkerboard comes out flat (no moiré), and a photo-like picture matches an exact
// floating-point area average of its full decode.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

#include "pictures/picture_loader.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::RowSource;

// Writes a picture in a format, with the writers that make real files of that format.
bool write(const QString& path, const char* format, const QImage& image) {
    const QByteArray f(format);
    const RowSource rows = testing::rowsOf(image);
    if (f == "png") return testing::writePng(path, image.size(), rows, {});
    if (f == "bmp") return testing::writeBmp(path, image.size(), rows, {});
    if (f == "gif") return testing::writeGreyGif(path, image.size(), rows);
    return testing::writePicture(path, image, format, 100);
}

const char* const kFormats[] = {"png", "bmp", "jpg", "tiff", "webp", "gif"};

QImage fitted(const QString& path, QSize shown) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, shown);
    return picture.pixels;
}

TEST(FittedQualityTest, OnePixelCheckerboardFittedIntoTheBoxIsFlatInEveryFormat) {
    QTemporaryDir dir;
    QImage board(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
        testing::checkerboardRow(y, reinterpret_cast<QRgb*>(board.scanLine(y)), board.width());
    for (const char* format : kFormats) {
        const QString file = dir.filePath(QString("board.") + format);
        ASSERT_TRUE(write(file, format, board)) << format;
        const QImage out = fitted(file, {311, 233});
        ASSERT_EQ(out.size(), QSize(311, 233)) << format;
        double mean = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) mean += qGreen(out.pixel(x, y));
        mean /= out.width() * out.height();
        double worst = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                for (const int c :
                     {qRed(out.pixel(x, y)), qGreen(out.pixel(x, y)), qBlue(out.pixel(x, y))})
                    worst = std::max(worst, std::abs(c - mean));
        EXPECT_LE(worst, 3.0) << format << ", mean " << mean;
    }
}

TEST(FittedQualityTest, FittedPhotoIsTheExactAreaAverageOfItsFullDecode) {
    QTemporaryDir dir;
    // Gradients and shapes with fine grain, as a photo has.
    QImage photo = testing::makeTestImage({3000, 2000});
    QRandomGenerator random(12);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = int(random.bounded(41)) - 20;
            auto add = [&](int c) { return std::clamp(c + grain, 0, 255); };
            line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
        }
    }
    for (const char* format : kFormats) {
        const QString file = dir.filePath(QString("photo.") + format);
        ASSERT_TRUE(write(file, format, photo)) << format;
        for (const QSize shown : {QSize(337, 225), QSize(851, 567)}) {
            QImageReader reader(file);
            if (QByteArray(format) == "jpg") {
                // The same scale libjpeg's DCT gives the loader: the smallest still as large.
                int d = 8;
                while (d > 1 && (3000 / d < shown.width() || 2000 / d < shown.height())) d /= 2;
                reader.setScaledSize(QSize(3000 / d, 2000 / d));
            }
            const QImage full = reader.read();
            ASSERT_FALSE(full.isNull()) << format;
            EXPECT_LE(
                testing::rmsDifference(fitted(file, shown), testing::exactAreaAverage(full, shown)),
                1.0)
                << format << " at " << shown.width() << "x" << shown.height();
        }
    }
}

}  // namespace
}  // namespace quorvane
