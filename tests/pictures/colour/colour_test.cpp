// Pictures with an embedded colour profile are shown in sRGB: one sRGB original stored in
// several profiles comes back as that original; no profile, an sRGB one and a broken one leave
// the pixels as stored.
#include "pictures/colour/colour.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include "pictures/picture_loader.h"
#include "support/icc_profiles.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using namespace testing;

// JPEG at quality 100 and the profile's own rounding stay well inside this.
constexpr double kWithinTwoLevels = 2.0;
// A profile that matters moves the stored colours at least this far from the original.
constexpr double kVisiblyDifferent = 5.0;

QImage original() { return makeTestImage(QSize(160, 120)); }

QImage loaded(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes,
              QSize shown = {}) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeBytes(path, bytes));
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, shown);
    return picture.pixels;
}

struct ProfileCase {
    const char* name;
    QByteArray (*profile)();
    QByteArray (*sameColours)();  // a profile with a B2A transform to store the pixels with
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class EmbeddedProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(EmbeddedProfile, JpegComesOutAsTheSrgbOriginal) {
    QTemporaryDir dir;
    const QByteArray profile = GetParam().profile();
    const QImage stored = convertedFromSrgb(original(), GetParam().sameColours());
    ASSERT_GT(rmsColourDifference(stored, original()), kVisiblyDifferent);

    const QImage shown = loaded(dir, "photo.jpg", jpegWithProfile(stored, profile));
    const double rms = rmsColourDifference(shown, original());
    RecordProperty("rms", std::to_string(rms));
    EXPECT_LE(rms, kWithinTwoLevels) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EmbeddedProfile,
    ::testing::Values(ProfileCase{"AdobeRgb", adobeRgbProfile, adobeRgbProfile},
                      ProfileCase{"DisplayP3", displayP3Profile, displayP3Profile},
                      ProfileCase{"DisplayP3Lut", displayP3LutProfile, displayP3Profile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmbeddedProfile, CmykJpegComesOutAsTheSrgbOriginalThroughItsProfile) {
    QTemporaryDir dir;
    const QImage srgb = original();
    const QByteArray jpeg =
        cmykJpegWithProfile(invertedCmykFromSrgb(srgb), srgb.size(), cmykProfile());
    const double rms = rmsColourDifference(loaded(dir, "cmyk.jpg", jpeg), srgb);
    RecordProperty("rms", std::to_string(rms));
    EXPECT_LE(rms, kWithinTwoLevels);
}

TEST(EmbeddedProfile, CmykJpegAtReducedScaleIsTheOriginalScaled) {
    QTemporaryDir dir;
    const QImage srgb = makeTestImage(QSize(640, 480));
    const QByteArray jpeg =
        cmykJpegWithProfile(invertedCmykFromSrgb(srgb), srgb.size(), cmykProfile());
    const QImage shown = loaded(dir, "cmyk.jpg", jpeg, QSize(160, 120));
    ASSERT_EQ(shown.size(), QSize(160, 120));
    const QImage expected = srgb.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(meanDifference(shown, expected), 3.0);
}

// Qt converts a grey profile of curves itself; one of a CLUT it cannot read goes through lcms2.
TEST(EmbeddedProfile, GreyJpegWithLinearProfileOfCurvesOrTableComesOutAsTheSrgbOriginal) {
    QTemporaryDir dir;
    const QImage grey = original().convertToFormat(QImage::Format_Grayscale8);
    const QImage stored = greyConvertedFromSrgb(grey, linearGreyProfile());
    ASSERT_GT(rmsColourDifference(stored, grey), kVisiblyDifferent);
    const struct {
        const char* name;
        QByteArray profile;
        bool qtReadsIt;
    } cases[] = {
        {"curves", linearGreyProfile(), true},
        {"table", linearGreyLutProfile(), false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(QColorSpace::fromIccProfile(c.profile).isValid(), c.qtReadsIt) << c.name;
        const QImage shown = loaded(dir, "grey.jpg", jpegWithProfile(stored, c.profile));
        EXPECT_LE(rmsColourDifference(shown, grey), kWithinTwoLevels) << c.name;
    }
}

// What is not a usable profile: the pixels are shown as stored, exactly as without one.
TEST(EmbeddedProfile, SrgbBrokenAndForeignProfilesLeaveThePixelsAsStored) {
    QTemporaryDir dir;
    const QImage stored = convertedFromSrgb(original(), adobeRgbProfile());
    const QImage plain = loaded(dir, "plain.jpg", jpegWithProfile(stored, {}));
    ASSERT_FALSE(plain.isNull());

    QByteArray truncated = adobeRgbProfile();
    truncated.truncate(200);
    QByteArray garbled = displayP3LutProfile();
    for (qsizetype i = 128; i < garbled.size(); i += 7) garbled[i] = char(0xA5);
    const struct {
        const char* name;
        QByteArray profile;
    } cases[] = {
        {"sRGB", srgbProfile()},
        {"truncated", truncated},
        {"garbled", garbled},
        {"not a profile", QByteArray(300, 'x')},
        {"CMYK profile on RGB pixels", cmykProfile()},
    };
    for (const auto& c : cases) {
        const QImage shown = loaded(dir, "profiled.jpg", jpegWithProfile(stored, c.profile));
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  plain.convertToFormat(QImage::Format_RGB32))
            << c.name;
    }
}

TEST(ToSrgb, KeepsAlphaAndConvertsOnlyTheColours) {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 40, 40, 255));
    image.setPixel(1, 0, qRgba(200, 40, 40, 128));
    image.setPixel(2, 0, qRgba(10, 200, 90, 0));
    image.setPixel(3, 0, qRgba(10, 200, 90, 64));
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (const QByteArray& profile : {displayP3Profile(), displayP3LutProfile()}) {
        const QImage converted =
            pictures::toSrgb(image, profile).convertToFormat(QImage::Format_ARGB32);
        const QImage opaque =
            pictures::toSrgb(image.convertToFormat(QImage::Format_RGB32), profile);
        EXPECT_EQ(qAlpha(converted.pixel(1, 0)), 128);
        EXPECT_EQ(qAlpha(converted.pixel(2, 0)), 0);
        EXPECT_EQ(qAlpha(converted.pixel(3, 0)), 64);
        // Display P3 red is more saturated than sRGB's: converted, it reaches beyond it.
        EXPECT_GT(qRed(opaque.pixel(0, 0)), 200);
        EXPECT_NEAR(qRed(converted.pixel(1, 0)), qRed(opaque.pixel(0, 0)), 3);
    }
}

// LUT-based profiles are converted through a table kept for the next picture: a picture with
// another profile must not be converted with the table of the one before.
TEST(ToSrgb, EachLutProfileConvertsWithItsOwnColoursWhateverCameBefore) {
    const QImage srgb = original().convertToFormat(QImage::Format_RGB32);
    const struct {
        const char* name;
        QByteArray lut;
        QByteArray matrix;
    } profiles[] = {
        {"Display P3", displayP3LutProfile(), displayP3Profile()},
        {"Adobe RGB", adobeRgbLutProfile(), adobeRgbProfile()},
    };
    for (int turn : {0, 1, 0, 1}) {
        const auto& p = profiles[turn];
        const QImage stored = convertedFromSrgb(srgb, p.matrix);
        EXPECT_LE(rmsColourDifference(pictures::toSrgb(stored, p.lut), srgb), kWithinTwoLevels)
            << p.name;
    }
}

}  // namespace
}  // namespace quorvane
