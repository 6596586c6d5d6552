// One request decodes any part of the upright picture at any scale, in every format the loader
// reads and through every orientation a file can store: at 100 % its pixels are exactly those
// of the full decode, smaller they are the exact area average of them, and above 100 % the part
// comes at 100 %.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTransform>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/backend_checks.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/region_request.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/worker_pool.h"
#include "support/modern_pictures.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using pictures::RegionRequest;

std::string text(QRect r) {
    return QString("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}
std::string text(QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }

// A file that shows `upright` once decoded; false when it could not be written.
using Writer = std::function<bool(const QString& path, const QImage& upright)>;

Writer qtWriter(const char* format) {
    return [format](const QString& path, const QImage& upright) {
        return testing::writePicture(path, upright, format, 100);
    };
}

// A TIFF whose Orientation tag (1..8) turns its stored pixels upright.
Writer orientedTiff(int orientation) {
    return [orientation](const QString& path, const QImage& upright) {
        QImageWriter writer(path, "tiff");
        writer.setTransformation(pictures::orientationTransformations(orientation));
        return writer.write(testing::storedForOrientation(upright, orientation));
    };
}

Writer orientedPng(int orientation) {
    return [orientation](const QString& path, const QImage& upright) {
        const QImage stored = testing::storedForOrientation(upright, orientation);
        testing::PngOptions options;
        options.exifOrientation = orientation;
        return testing::writePng(path, stored.size(), testing::rowsOf(stored), options);
    };
}

Writer orientedJpeg(int orientation) {
    return [orientation](const QString& path, const QImage& upright) {
        return testing::writeExifJpeg(path, upright, orientation);
    };
}

Writer bmp(bool topDown) {
    return [topDown](const QString& path, const QImage& upright) {
        testing::BmpOptions options;
        options.topDown = topDown;
        return testing::writeBmp(path, upright.size(), testing::rowsOf(upright), options);
    };
}

Writer greyGif() {
    return [](const QString& path, const QImage& upright) {
        return testing::writeGreyGif(path, upright.size(), testing::rowsOf(upright));
    };
}

// HEIC, AVIF and JPEG XL by their own encoders; `turned` stores the pixels turned by 90 degrees
// with the file's own transform (AVIF, JPEG XL).
Writer modern(const char* format, bool turned) {
    return [format, turned](const QString& path, const QImage& upright) {
        QImage source = upright;
        if (turned)  // the file turns it clockwise (JPEG XL) or anticlockwise (AVIF)
            source =
                upright.transformed(QTransform().rotate(QByteArray(format) == "jxl" ? -90 : 90));
        const QFileInfo info(path);
        const testing::ModernPicture made = testing::makeModernPicture(
            info.path(), info.completeBaseName(), format, source, turned);
        return !made.path.isEmpty() && (made.path == path || QFile::rename(made.path, path));
    };
}

// How a kind of file is made, and what it shows: the scene, or its green channel in grey.
struct Kind {
    QString name;
    Writer write;
    bool grey = false;
    bool dctScaled = false;  // a JPEG, decoded at 1/2, 1/4 or 1/8 where that suffices
};

QList<Kind> kinds() {
    QList<Kind> all;
    for (int n = 1; n <= 8; ++n) {
        all.append({QString("jpeg-%1.jpg").arg(n), orientedJpeg(n), false, true});
        all.append({QString("png-%1.png").arg(n), orientedPng(n)});
        all.append({QString("tiff-%1.tiff").arg(n), orientedTiff(n)});
    }
    all.append({"bottom-up.bmp", bmp(false)});
    all.append({"top-down.bmp", bmp(true)});
    all.append({"grey.gif", greyGif(), true});
    all.append({"lossless.webp", qtWriter("webp")});
    all.append({"portable.ppm", qtWriter("ppm")});  // read by Qt's plugins alone
    all.append({"plain.heic", modern("heic", false)});
    all.append({"turned.avif", modern("avif", true)});
    all.append({"turned.jxl", modern("jxl", true)});
    return all;
}

QImage greyOf(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x)
            line[x] = qRgb(qGreen(line[x]), qGreen(line[x]), qGreen(line[x]));
    }
    return grey;
}

QImage decoded(const QString& path, QRect region, QSize out, QRect* shown = nullptr) {
    Picture picture = picture_loader::open(path);
    picture_loader::decodeRegion(picture, region, out);
    if (shown) *shown = picture.shownRegion();
    return picture.pixels;
}

QImage decoded(const QString& path, RegionRequest request, QRect* shown = nullptr) {
    return decoded(path, request.region, request.out, shown);
}

// Parts of a picture of size s at several scales: whole, inside, at the edges, at 100 % one way.
QList<RegionRequest> scaledParts(QSize s) {
    return {
        {{QPoint(), s}, s / 3},
        {{QPoint(), s}, s / 8},
        {{17, 23, 101, 77}, {40, 31}},
        {{s.width() - 51, s.height() - 53, 51, 53}, {12, 13}},  // the bottom-right corner
        {{33, 0, 64, s.height()}, {16, s.height() / 4}},
        {{s.width() - 91, 40, 91, 30}, {91, 10}},
    };
}

// The scale libjpeg decodes a part at: the smallest of 1/8, 1/4 and 1/2 that still has the
// pixels asked for, where the part lies on whole d x d squares.
int dctDenominator(QRect part, QSize out) {
    for (int d : {8, 4, 2})
        if (part.x() % d == 0 && part.y() % d == 0 && part.width() % d == 0 &&
            part.height() % d == 0 && part.width() / d >= out.width() &&
            part.height() / d >= out.height())
            return d;
    return 1;
}

// Odd sides, so that no scale divides them and chroma planes end in half a pixel; whole 8 x 8
// blocks for a JPEG, whose reduced scales decode whole blocks.
constexpr QSize kUpright(211, 149), kJpegUpright(208, 144);

TEST(RegionDecode, PartsAtAnyScaleAreTheExactAreaAverageOfTheFullDecodeInEveryFormat) {
    QTemporaryDir dir;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        const QSize size = kind.dctScaled ? kJpegUpright : kUpright;
        const QImage scene = pictures::testing::photoLike(size);
        const QString path = dir.filePath(kind.name);
        ASSERT_TRUE(kind.write(path, scene));
        ASSERT_EQ(picture_loader::open(path).size, size);
        const QImage full = decoded(path, {}, {});
        ASSERT_EQ(full.size(), size);
        // Upright: a mirrored or turned picture differs by far more than lossy coding does.
        ASSERT_LT(testing::meanDifference(full, kind.grey ? greyOf(scene) : scene), 8.0);

        for (const RegionRequest& c : scaledParts(size)) {
            SCOPED_TRACE(text(c.region) + " at " + text(c.out));
            QRect shown;
            const QImage part = decoded(path, c, &shown);
            EXPECT_EQ(shown, c.region);
            EXPECT_EQ(part.size(), c.out);
            const int d = kind.dctScaled ? dctDenominator(shown, part.size()) : 1;
            const QImage source = d == 1 ? full.copy(shown)
                                         : decoded(path, {}, size / d)
                                               .copy(QRect(shown.topLeft() / d, shown.size() / d));
            EXPECT_LE(testing::rmsDifference(part, testing::exactAreaAverage(source, part.size())),
                      1.0);
        }

        // At 100 % the very pixels of the full decode; above it, the same.
        const QRect inner(5, 7, 120, 90);
        for (const QSize out : {inner.size(), inner.size() * 3}) {
            QRect shown;
            const QImage part = decoded(path, inner, out, &shown);
            EXPECT_EQ(shown, inner);
            EXPECT_EQ(testing::maxDifference(part, full.copy(inner)), 0) << "at " << text(out);
        }
    }
}

TEST(RegionDecode, RegionsOutsideThePictureAre481AndOverlappingOnesAreCut) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(testing::writePicture(path, pictures::testing::photoLike(kUpright), "png"));
    EXPECT_EQ(testing::errorOf([&] {
                  decoded(path, {300, 10, 20, 20}, {10, 10});
              }),
              err::kInvalidPicture);
    QRect shown;
    const QImage part = decoded(path, {200, 140, 40, 40}, {40, 40}, &shown);
    EXPECT_EQ(shown, QRect(200, 140, 11, 9));
    EXPECT_EQ(part.size(), QSize(11, 9));
}

TEST(RegionDecode, ShownPartIsTheFitOrTheVisibleTopLeftAtTheShownScale) {
    const struct {
        QSize size, shown, visible;
        RegionRequest expected;
    } cases[] = {
        {{4000, 3000}, {400, 300}, {}, {{0, 0, 4000, 3000}, {400, 300}}},
        {{4000, 3000}, {}, {}, {{0, 0, 4000, 3000}, {4000, 3000}}},
        {{4000, 1000}, {4000, 1000}, {800, 600}, {{0, 0, 800, 600}, {800, 600}}},
        {{4000, 1000}, {2000, 500}, {300, 200}, {{0, 0, 600, 400}, {300, 200}}},
        // Larger than the picture: delivered at 100 %.
        {{100, 50}, {300, 150}, {}, {{0, 0, 100, 50}, {100, 50}}},
        {{10, 10}, {0, 0}, {}, {{0, 0, 10, 10}, {1, 1}}},
    };
    for (const auto& c : cases) {
        const RegionRequest got = pictures::shownPart(c.size, c.shown, c.visible);
        EXPECT_EQ(got.region, c.expected.region) << text(c.size);
        EXPECT_EQ(got.out, c.expected.out) << text(c.size);
    }
}

// The workers answer the same request with the same pixels, from several threads at once, and
// a request dropped before it starts decodes nothing.
TEST(RegionDecode, WorkersGiveTheSamePixelsAndDropCancelledRequests) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p-6.png");
    ASSERT_TRUE(orientedPng(6)(path, pictures::testing::photoLike(kUpright)));
    const QRect region(17, 23, 101, 77);
    const QImage local = decoded(path, region, {40, 31});

    worker_pool::setInProcess(false);
    std::atomic<bool> cancelled = false;
    QList<Picture> pictures(4, worker_pool::open(path));
    std::vector<std::thread> threads;
    for (Picture& picture : pictures)
        threads.emplace_back([&picture, &cancelled, region] {
            worker_pool::decodeRegion(picture, region, {40, 31}, &cancelled);
        });
    for (std::thread& thread : threads) thread.join();
    for (const Picture& picture : pictures) {
        EXPECT_EQ(picture.region, region);
        EXPECT_EQ(testing::maxDifference(picture.pixels, local), 0);
    }

    cancelled = true;
    Picture dropped = worker_pool::open(path);
    EXPECT_FALSE(worker_pool::decodeRegion(dropped, region, {40, 31}, &cancelled));
    EXPECT_TRUE(dropped.pixels.isNull());
}

}  // namespace
}  // namespace quorvane
