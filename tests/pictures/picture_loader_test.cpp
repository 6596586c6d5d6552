// The picture loader on real files: what is refused and with which number, decompression bombs,
// truncated files, the formats read, decoding at a reduced scale, clipping to what a screen
// shows, and EXIF orientation at every scale.
#include "pictures/picture_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "pictures/core/head_cache.h"
#include "pictures/probe_runner.h"
#include "platform/errors.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::errorOf;
using testing::fileBytes;
using testing::makeTestImage;
using testing::meanDifference;
using testing::referencePixels;
using testing::writeBytes;
using testing::writePicture;

// Close enough for a picture decoded another way (scaled DCT, other resampling); a mirrored,
// turned or shifted picture differs by far more.
constexpr double kSamePicture = 6.0;

// Opens and decodes as a window showing the picture at its own size does.
int loadError(const QString& path) {
    return errorOf([&] {
        Picture picture = picture_loader::open(path);
        picture_loader::decode(picture, {});
    });
}

// A JPEG whose frame header claims another size.
QByteArray withJpegSize(QByteArray jpeg, int width, int height) {
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[i + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width);
            return jpeg;
        }
        i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
    }
    return {};
}

quint32 crc32(const char* data, qsizetype length) {
    quint32 crc = 0xFFFFFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= uchar(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// A PNG whose IHDR claims another size, with a correct checksum.
QByteArray withPngSize(QByteArray png, quint32 width, quint32 height) {
    auto put = [&](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i) png[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(png.constData() + 12, 17));
    return png;
}

class PictureLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        writePicture(path("small.jpg"), makeTestImage({64, 48}), "jpg");
        writePicture(path("small-progressive.jpg"), makeTestImage({64, 48}), "jpg", 90, true);
        writePicture(path("small.png"), makeTestImage({1, 1}), "png");
    }
    static void TearDownTestSuite() { delete dir; }
    static QString path(const QString& name) { return dir->filePath(name); }
    static inline QTemporaryDir* dir = nullptr;
};

TEST_F(PictureLoaderTest, EmptyPathGivesTheEmptyPictureThatDecodesToNothing) {
    Picture picture = picture_loader::open(QString());
    EXPECT_TRUE(picture.isEmpty());
    picture_loader::decode(picture, QSize(100, 100));
    EXPECT_TRUE(picture.pixels.isNull());
}

TEST_F(PictureLoaderTest, RefusesWhatIsNotAPictureWith53Or481) {
    const QByteArray jpeg = fileBytes(path("small.jpg"));
    const QByteArray progressive = fileBytes(path("small-progressive.jpg"));
    const QByteArray png = fileBytes(path("small.png"));
    QDir(dir->path()).mkdir("folder.jpg");
    const struct {
        const char* name;
        QByteArray bytes;  // null: not written
        int error;
    } cases[] = {
        {"missing.jpg", {}, err::kFileNotFound},
        {"folder.jpg", {}, err::kInvalidPicture},
        {"empty.jpg", QByteArray(""), err::kInvalidPicture},
        {"text.jpg", "Dies ist kein Bild.\r\n", err::kInvalidPicture},
        {"bomb-60000.jpg", withJpegSize(jpeg, 60000, 60000), err::kInvalidPicture},
        {"bomb-60000.png", withPngSize(png, 60000, 60000), err::kInvalidPicture},
        // Within the size limit, but decoded whole it would take 324 MB.
        {"bomb-9000.png", withPngSize(png, 9000, 9000), err::kInvalidPicture},
        // libjpeg would keep 768 MB of coefficients for it, whatever scale it decodes at.
        {"bomb-16000-progressive.jpg", withJpegSize(progressive, 16000, 16000),
         err::kInvalidPicture},
        {"cut-in-header.jpg", jpeg.left(120), err::kInvalidPicture},
        {"cut-in-half.png", png.left(png.size() / 2), err::kInvalidPicture},
    };
    for (const auto& c : cases) {
        if (!c.bytes.isNull()) ASSERT_TRUE(writeBytes(path(c.name), c.bytes)) << c.name;
        EXPECT_EQ(loadError(path(c.name)), c.error) << c.name;
    }
}

// 65535 is the longest side a header may claim. A format whose rows stream (PNG through our own
// decoder, a baseline JPEG through Qt's reader, whose working memory does not grow with its size)
// may have any number of pixels within that; one that Qt's reader makes whole no more than
// 16384 x 16384. One row or column more is refused. Only the header decides, so open() alone is
// tried.
TEST_F(PictureLoaderTest, HeaderAtTheSizeLimitsOpensAndOneRowOrColumnMoreIs481) {
    const QByteArray jpeg = fileBytes(path("small.jpg"));
    const QByteArray png = fileBytes(path("small.png"));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;  // empty: refused with 481
    } cases[] = {
        {"limit.ppm", "P6\n16384 16384\n255\n", {16384, 16384}},
        {"wider.ppm", "P6\n16385 16384\n255\n", {}},
        {"wider.png", withPngSize(png, 16385, 16384), {16385, 16384}},
        {"giga.jpg", withJpegSize(jpeg, 32768, 32768), {32768, 32768}},
        {"long.png", withPngSize(png, 65535, 65535), {65535, 65535}},
        {"longer.png", withPngSize(png, 65536, 4096), {}},
        {"taller.png", withPngSize(png, 4096, 65536), {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeBytes(path(c.name), c.bytes)) << c.name;
        QSize opened;
        const int error =
            testing::errorOf([&] { opened = picture_loader::open(path(c.name)).size; });
        EXPECT_EQ(error, c.size.isEmpty() ? err::kInvalidPicture : 0) << c.name;
        EXPECT_EQ(opened, c.size.isEmpty() ? QSize() : c.size) << c.name;
    }
}

TEST_F(PictureLoaderTest, BombsFailWithoutAMemorySpike) {
    const QByteArray jpeg = fileBytes(path("small.jpg"));
    const QByteArray progressive = fileBytes(path("small-progressive.jpg"));
    const QByteArray png = fileBytes(path("small.png"));
    writeBytes(path("m-60000.jpg"), withJpegSize(jpeg, 60000, 60000));
    writeBytes(path("m-16000-progressive.jpg"), withJpegSize(progressive, 16000, 16000));
    writeBytes(path("m-65535.png"), withPngSize(png, 65535, 65535));
    writeBytes(path("m-9000.png"), withPngSize(png, 9000, 9000));
    writeBytes(path("m-empty.jpg"), "");
    const QStringList bombs = {"m-60000.jpg", "m-16000-progressive.jpg", "m-65535.png",
                               "m-9000.png", "m-empty.jpg"};

    // One child: first a real picture for its baseline, then the bombs.
    const auto results = testing::probePictures(dir->path(), QStringList{"small.jpg"} + bombs, 10);
    ASSERT_EQ(results.value("small.jpg").kind, testing::ProbeResult::Loaded);
    const long baseline = results.value("small.jpg").peakRssKiB;
    for (const QString& bomb : bombs) {
        const testing::ProbeResult result = results.value(bomb);
        EXPECT_EQ(result.kind, testing::ProbeResult::Failed) << qPrintable(bomb);
        EXPECT_EQ(result.error, err::kInvalidPicture) << qPrintable(bomb);
        EXPECT_LE(result.peakRssKiB - baseline, 16 * 1024) << qPrintable(bomb);
    }
}

TEST_F(PictureLoaderTest, GifOnATallScreenStreamsAtTheSizeItsHeaderSays) {
    // A 10 x 10 frame on a 10 x 63498 screen. Qt's decoder made the whole canvas past its
    // allocation limit; giflib's rows stream into the shown size, the screen as large as the
    // header says and transparent where the frame is not.
    const QString gif = path("tall-screen.gif");
    ASSERT_TRUE(writeBytes(gif, testing::gifBytes({10, 63498}, {{QRect(0, 13, 10, 10), 2}})));
    Picture picture = picture_loader::open(gif);
    EXPECT_EQ(picture.size, QSize(10, 63498));
    picture_loader::decode(picture, QSize(1, 100));
    EXPECT_EQ(picture.pixels.size(), QSize(1, 100));
    EXPECT_EQ(picture.pixels.pixel(0, 99), 0u);
    EXPECT_EQ(QImageReader::allocationLimit(), 128) << "the limit is untouched";
}

TEST_F(PictureLoaderTest, TruncatedJpegShowsWhatWasDecoded) {
    const QImage image = makeTestImage({400, 300});
    writePicture(path("whole.jpg"), image, "jpg");
    const QByteArray jpeg = fileBytes(path("whole.jpg"));
    writeBytes(path("half.jpg"), jpeg.left(jpeg.size() / 2));

    Picture picture = picture_loader::open(path("half.jpg"));
    picture_loader::decode(picture, {});
    ASSERT_EQ(picture.pixels.size(), QSize(400, 300));
    // The top rows came from the file, as in the whole picture.
    const QRect top(0, 0, 400, 60);
    EXPECT_LT(meanDifference(picture.pixels.copy(top), image.copy(top)), kSamePicture);
}

TEST_F(PictureLoaderTest, ReadsFormatsBeyondJpegBmpAndGifByContent) {
    const QImage image = makeTestImage({120, 90});
    const struct {
        const char* name;
        const char* format;
    } written[] = {
        {"p.png", "png"}, {"p.webp", "webp"},       {"p.tiff", "tiff"},
        {"p.bmp", "bmp"}, {"png-named.jpg", "png"},  // the content decides, not the name
    };
    for (const auto& w : written) {
        ASSERT_TRUE(writePicture(path(w.name), image, w.format, 100)) << w.name;
        Picture picture = picture_loader::open(path(w.name));
        picture_loader::decode(picture, {});
        EXPECT_EQ(picture.size, QSize(120, 90)) << w.name;
        EXPECT_LT(meanDifference(picture.pixels, image), kSamePicture) << w.name;
    }
    ASSERT_TRUE(
        writeBytes(path("red.gif"), testing::gifBytes({100, 100}, {{{0, 0, 100, 100}, 2}})));
    Picture gif = picture_loader::open(path("red.gif"));
    picture_loader::decode(gif, {});
    ASSERT_EQ(gif.pixels.size(), QSize(100, 100));
    EXPECT_EQ(gif.pixels.pixelColor(50, 50), QColor(Qt::red));
}

// A file in memory whose reads past its first `gateAt` bytes stop at a gate until the test lets
// them on. The loader keeps a file's head in memory, so a decode reaches the gate only while it
// reads the pixels, inside its read.
class GatedFile : public QBuffer {
public:
    GatedFile(const QByteArray& bytes, qint64 gateAt) : gateAt_(gateAt) {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Whether a read reached the gate within the time.
    bool reachedWithin(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, time, [this] { return reached_; });
    }
    void letOn() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (pos() + maxSize > gateAt_) {
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    const qint64 gateAt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// Random pixels: a file of them is far larger than the loader's cached head.
QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(size.width());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000U);
    return image;
}

// The slideshow decodes the next picture on a worker while the windows decode on the main
// thread. Each decode sets Qt's process-wide allocation limit for its own read and puts it back
// afterwards, so the reads take turns: a second one starting while the first is in the middle
// of its pixels waits for it, and the limit is what it was once both are done.
TEST_F(PictureLoaderTest, DecodesOnTwoThreadsAtOnceTakeTurnsAndLeaveTheAllocationLimit) {
    const int before = QImageReader::allocationLimit();
    // Pictures that only Qt's readers read.
    const QString bigFile = path("noise-big.ppm"), mediumFile = path("noise-medium.ppm");
    ASSERT_TRUE(writePicture(bigFile, noise({2000, 1000}), "ppm"));
    ASSERT_TRUE(writePicture(mediumFile, noise({700, 500}), "ppm"));
    const qint64 head = pictures::HeadCache::kHeadBytes;
    GatedFile big(fileBytes(bigFile), head), medium(fileBytes(mediumFile), head);
    ASSERT_GT(big.size(), 2 * head);
    ASSERT_GT(medium.size(), 2 * head);

    auto decodeOn = [](const QString& file, GatedFile& device, QImage& pixels) {
        return std::thread([&file, &device, &pixels] {
            Picture picture = picture_loader::open(file);
            if (testing::errorOf([&] { picture_loader::decode(picture, device, {}); }) == 0)
                pixels = picture.pixels;
        });
    };
    QImage bigPixels, mediumPixels;
    std::thread first = decodeOn(bigFile, big, bigPixels);
    const bool firstAtGate = big.reachedWithin(std::chrono::seconds(10));
    std::thread second = decodeOn(mediumFile, medium, mediumPixels);
    // Half a second is ages for the few kilobytes before the gate.
    const bool secondOvertook = medium.reachedWithin(std::chrono::milliseconds(500));
    // The first read ends first, so that its limit would be put back under the second one's.
    big.letOn();
    first.join();
    const bool secondAtGate = medium.reachedWithin(std::chrono::seconds(10));
    medium.letOn();
    second.join();

    ASSERT_TRUE(firstAtGate);
    EXPECT_FALSE(secondOvertook) << "the second read ran inside the first one's";
    EXPECT_TRUE(secondAtGate);
    EXPECT_EQ(bigPixels.size(), QSize(2000, 1000));
    EXPECT_EQ(mediumPixels.size(), QSize(700, 500));
    EXPECT_EQ(QImageReader::allocationLimit(), before);
}

TEST_F(PictureLoaderTest, DecodesAtTheShownSizeFromAReducedScaleAtAnyPictureSize) {
    // Sizes that are and are not whole 8 x 8 blocks, shown at 1/8, about 1/3, 1/2 and whole.
    const struct {
        QSize picture;
        QSize shown;
    } cases[] = {
        {{1600, 1200}, {200, 150}}, {{1600, 1200}, {533, 400}}, {{1603, 1205}, {201, 151}},
        {{1603, 1205}, {790, 590}}, {{999, 333}, {999, 333}},   {{1600, 1200}, {300, 100}},
    };
    for (const auto& c : cases) {
        const QString file =
            path(QString("scale-%1x%2.jpg").arg(c.picture.width()).arg(c.picture.height()));
        if (!QFile::exists(file)) writePicture(file, makeTestImage(c.picture), "jpg");
        Picture picture = picture_loader::open(file);
        picture_loader::decode(picture, c.shown);
        EXPECT_EQ(picture.pixels.size(), c.shown) << qPrintable(file);
        EXPECT_TRUE(picture.region.isEmpty());
        EXPECT_LT(meanDifference(picture.pixels, referencePixels(file, c.shown)), kSamePicture)
            << qPrintable(file) << " shown " << c.shown.width() << "x" << c.shown.height();
    }
}

TEST_F(PictureLoaderTest, PictureShownAtItsOwnSizeIsDecodedOnlyAsFarAsAScreenShows) {
    // A panorama, as JPEG (clipped by the decoder) and PNG (decoded whole, then cut).
    const QImage panorama = makeTestImage({4000, 1000});
    for (const char* format : {"jpg", "png"}) {
        const QString file = path(QString("panorama.") + format);
        writePicture(file, panorama, format);
        Picture picture = picture_loader::open(file);
        picture_loader::decode(picture, QSize(4000, 1000), QSize(800, 600));
        EXPECT_EQ(picture.size, QSize(4000, 1000)) << format;
        EXPECT_EQ(picture.region, QRect(0, 0, 800, 600)) << format;
        EXPECT_EQ(picture.pixels.size(), QSize(800, 600)) << format;
        EXPECT_LT(meanDifference(picture.pixels, panorama.copy(0, 0, 800, 600)), kSamePicture)
            << format;
    }
}

TEST_F(PictureLoaderTest, ExifOrientationIsAppliedAtEveryScaleAndClip) {
    // Each file stores the same upright picture as a camera turned by EXIF orientation 0..8
    // would (0 is no valid orientation: shown as stored); Landscape is 1800 x 1200.
    for (const char* kind : {"Landscape", "Portrait"}) {
        const bool landscape = QByteArray(kind) == "Landscape";
        const QSize upright = landscape ? QSize(1800, 1200) : QSize(1200, 1800);
        const QImage scene = makeTestImage(upright);
        for (int n = 0; n <= 8; ++n) {
            const QString file = path(QString("%1_%2.jpg").arg(kind).arg(n));
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(testing::writeExifJpeg(file, scene, n));
            Picture picture = picture_loader::open(file);
            ASSERT_EQ(picture.size, upright);

            const QSize quarter = upright / 4;  // decoded at 1/4, no resampling
            picture_loader::decode(picture, quarter);
            EXPECT_LT(meanDifference(picture.pixels, referencePixels(file, quarter)), kSamePicture);
            EXPECT_LT(meanDifference(picture.pixels, scene.scaled(quarter, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation)),
                      kSamePicture)
                << "not the upright picture";

            const QSize third(upright.width() / 3 + 1, upright.height() / 3 + 1);
            picture_loader::decode(picture, third);  // at 1/2, then scaled
            EXPECT_LT(meanDifference(picture.pixels, referencePixels(file, third)), kSamePicture);

            // At its own size on a small screen: only the top-left corner, clipped in the
            // stored image before it is turned.
            const QRect corner(0, 0, 700, 500);
            picture_loader::decode(picture, upright, corner.size());
            EXPECT_EQ(picture.region, corner);
            EXPECT_LT(meanDifference(picture.pixels, referencePixels(file, corner.size(), corner)),
                      kSamePicture);

            // Scaled and clipped together: shown twice as small on a 300 x 200 screen.
            picture_loader::decode(picture, upright / 2, QSize(300, 200));
            const QRect region = picture.region;
            EXPECT_TRUE(region.contains(QRect(0, 0, 600, 400)))
                << region.width() << "x" << region.height();
            EXPECT_EQ(region.topLeft(), QPoint(0, 0));
            EXPECT_LT(meanDifference(picture.pixels,
                                     referencePixels(file, picture.pixels.size(), region)),
                      kSamePicture);
        }
    }
}

}  // namespace
}  // namespace quorvane
