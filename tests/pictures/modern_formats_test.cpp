// HEIC, AVIF and JPEG XL pictures made by their own encoders: read upright at the size their
// header gives, decoded at the shown size and clipped to what a screen shows, their embedded
// profile shown in sRGB, and broken, truncated and oversized files refused with 481 or shown
// as far as they were decoded.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/icc_profiles.h"
#include "support/modern_pictures.h"
#include "support/qt_printers.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using namespace testing;

// Lossy encoding and another resampler stay below this; a turned or mirrored picture is far
// above it.
constexpr double kSamePicture = 6.0;

int errorOf(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const VbError& error) {
        return error.number();
    }
    return 0;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage loaded(const QString& path) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, {});
    return picture.pixels;
}

struct Made {
    const char* name;
    const char* format;
    QSize size;  // of the source
    bool turned;
};

const Made kMade[] = {
    {"heic-landscape", "heic", {360, 240}, false}, {"heic-portrait", "heic", {240, 360}, false},
    {"avif-landscape", "avif", {360, 240}, false}, {"avif-portrait", "avif", {240, 360}, false},
    {"avif-turned", "avif", {360, 240}, true},     {"jxl-landscape", "jxl", {360, 240}, false},
    {"jxl-portrait", "jxl", {240, 360}, false},    {"jxl-turned", "jxl", {360, 240}, true},
};

class ModernFormats : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(ModernFormats, ShownUprightAtTheirHeaderSizeAndDecodedAtTheShownSize) {
    for (const Made& m : kMade) {
        SCOPED_TRACE(m.name);
        const ModernPicture made =
            makeModernPicture(dir.path(), m.name, m.format, makeTestImage(m.size), m.turned);
        ASSERT_FALSE(made.path.isEmpty()) << "the encoder failed";
        const QSize upright = made.expected.size();

        Picture picture = picture_loader::open(made.path);
        EXPECT_EQ(picture.size, upright);

        const QSize shown = upright / 3;
        picture_loader::decode(picture, shown);
        ASSERT_EQ(picture.pixels.size(), shown);
        EXPECT_LE(meanDifference(picture.pixels, made.expected.scaled(shown, Qt::IgnoreAspectRatio,
                                                                      Qt::SmoothTransformation)),
                  kSamePicture);

        // At its own size on a screen that shows only its top-left part.
        const QSize visible(upright.width() / 2, upright.height() / 3);
        picture_loader::decode(picture, upright, visible);
        EXPECT_EQ(picture.region, QRect(QPoint(), visible));
        EXPECT_LE(meanDifference(picture.pixels, made.expected.copy(QRect(QPoint(), visible))),
                  kSamePicture);
    }
}

TEST_F(ModernFormats, EmbeddedDisplayP3ProfileIsShownInSrgb) {
    const QImage original = makeTestImage(QSize(240, 160));
    const QImage stored = convertedFromSrgb(original, displayP3Profile());
    ASSERT_GT(rmsColourDifference(stored, original), 5.0);
    for (const char* format : {"heic", "avif", "jxl"}) {
        SCOPED_TRACE(format);
        // The same picture stored in sRGB without a profile: what the encoder's loss alone
        // gives.
        const ModernPicture plain =
            makeModernPicture(dir.path(), QStringLiteral("plain"), format, original);
        const ModernPicture made = makeModernPicture(dir.path(), QStringLiteral("p3"), format,
                                                     stored, false, displayP3Profile());
        ASSERT_FALSE(made.path.isEmpty() || plain.path.isEmpty()) << "the encoder failed";
        const QImage shown = loaded(made.path);
        const double rms = rmsColourDifference(shown, loaded(plain.path));
        RecordProperty(std::string(format) + "_rms", std::to_string(rms));
        EXPECT_LE(rms, 2.0) << "from the original: " << rmsColourDifference(shown, original);
    }
}

TEST_F(ModernFormats, TruncatedAndBrokenFilesShowWhatWasDecodedOrGive481) {
    for (const char* format : {"heic", "avif", "jxl"}) {
        const ModernPicture made =
            makeModernPicture(dir.path(), "whole", format, makeTestImage(QSize(300, 200)));
        ASSERT_FALSE(made.path.isEmpty());
        const QByteArray bytes = fileBytes(made.path);
        QByteArray garbled = bytes;
        for (qsizetype i = 64; i < garbled.size(); i += 3) garbled[i] = char(garbled[i] ^ 0x5A);
        const struct {
            const char* name;
            QByteArray bytes;
        } cases[] = {
            {"half", bytes.left(bytes.size() / 2)},
            {"first 100 bytes", bytes.left(100)},
            {"first 20 bytes", bytes.left(20)},
            {"garbled after the signature", garbled},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + ", " + c.name);
            const QString path = dir.filePath(QStringLiteral("broken.") + format);
            ASSERT_TRUE(writeBytes(path, c.bytes));
            Picture picture;
            const int error = errorOf([&] {
                picture = picture_loader::open(path);
                picture_loader::decode(picture, QSize(150, 100));
            });
            if (error == 0) {
                EXPECT_EQ(picture.size, QSize(300, 200));
                EXPECT_EQ(picture.pixels.size(), QSize(150, 100));
            } else {
                EXPECT_EQ(error, 481);
            }
        }
    }
}

// An image spatial extent property claiming more pixels than the loader's limit: refused when
// the header is read, before anything is decoded.
TEST_F(ModernFormats, HeifClaimingMorePixelsThanTheLimitIsRefusedAtItsHeader) {
    const ModernPicture made =
        makeModernPicture(dir.path(), "small", "heic", makeTestImage(QSize(64, 64)));
    ASSERT_FALSE(made.path.isEmpty());
    QByteArray bytes = fileBytes(made.path);
    const qsizetype ispe = bytes.indexOf("ispe");
    ASSERT_GE(ispe, 0);
    for (const QSize claimed : {QSize(20000, 20000), QSize(70000, 10)}) {
        for (int side = 0; side < 2; ++side) {
            const quint32 value = side == 0 ? quint32(claimed.width()) : quint32(claimed.height());
            for (int b = 0; b < 4; ++b)
                bytes[ispe + 8 + side * 4 + b] = char(value >> (24 - 8 * b));
        }
        const QString path = dir.filePath("bomb.heic");
        ASSERT_TRUE(writeBytes(path, bytes));
        EXPECT_EQ(errorOf([&] { picture_loader::open(path); }), 481)
            << claimed.width() << "x" << claimed.height();
    }
}

}  // namespace
}  // namespace quorvane
