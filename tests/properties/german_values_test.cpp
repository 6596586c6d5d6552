// Every value of the properties window in its German notation, case by case.
#include "properties/german_values.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::properties {
namespace {

// One row of the table: a call to a formatter and the text it must give. An expected "" means that
// there is no value to show; a null QString passes as well, since Qt compares null and empty
// strings as equal.
struct Case {
    const char* what;
    // Wrapping the call in a function without arguments lets formatters with quite different
    // parameters share one table. Nothing is formatted until the loop below calls it.
    std::function<QString()> format;
    const char* expected;  // UTF-8
};

// Many cases sit on an edge of rounding. 1,048,575 bytes are 1,023.999 KB, which to one decimal
// would read 1.024,0 KB, so 1,0 MB is expected. A correction of -0.01 rounds to zero and must lose
// its sign. 96 × 64 is 6,144 pixels, which would round to 0,0 MP, so the megapixels are left out.
// 1/250 has a whole denominator and stays a fraction, while 0.3 s would be 1/3.33 and is written
// as a decimal.
TEST(GermanValues, EachValueReadsAsTheWindowShowsIt) {
    // Some inputs are codes. Bit 0 of the EXIF flash value says whether it fired: set in 0x19,
    // clear in 0x10. Orientations run from 1 to 8, so 9 gives no text, and neither does the nclx
    // code 2, which means unspecified. The animation's length is in milliseconds, 2400 giving 2,4
    // s. Negative numbers are expected with the minus sign U+2212, not the ASCII hyphen. 5LL keeps
    // the shift by 30 bits from overflowing an int.
    const Case cases[] = {
        {"file size in MB", [] { return fileSize(3561472); }, "3,4 MB (3.561.472 Bytes)"},
        {"file size in KB", [] { return fileSize(12595); }, "12,3 KB (12.595 Bytes)"},
        {"file size in bytes", [] { return fileSize(512); }, "512 Bytes"},
        {"one byte", [] { return fileSize(1); }, "1 Byte"},
        {"file size in GB", [] { return fileSize(5LL << 30); }, "5,0 GB (5.368.709.120 Bytes)"},
        {"just under a MB", [] { return fileSize(1048575); }, "1,0 MB (1.048.575 Bytes)"},
        {"a clock time", [] { return dateTime(QDateTime(QDate(2026, 12, 24), QTime(18, 30, 5))); },
         "24.12.2026, 18:30:05"},
        {"an EXIF date", [] { return exifDateTime("2026:12:24 18:30:05"); },
         "24.12.2026, 18:30:05"},
        {"an EXIF date with its offset",
         [] { return exifDateTime("2026:12:24 18:30:05", "+01:00"); },
         "24.12.2026, 18:30:05 (UTC+01:00)"},
        {"a negative offset", [] { return exifDateTime("2026:07:01 06:00:00", "-05:00"); },
         "01.07.2026, 06:00:00 (UTC\u221205:00)"},
        {"no date", [] { return exifDateTime("    :  :     :  :  "); }, ""},
        {"a short exposure", [] { return exposureTime(1.0 / 250); }, "1/250 s"},
        {"a long exposure", [] { return exposureTime(2); }, "2 s"},
        {"a fraction of no whole denominator", [] { return exposureTime(0.3); }, "0,3 s"},
        {"a long odd exposure", [] { return exposureTime(1.5); }, "1,5 s"},
        {"an aperture", [] { return aperture(2.8); }, "f/2,8"},
        {"a whole aperture", [] { return aperture(11); }, "f/11"},
        {"a focal length", [] { return focalLength(50, 75); }, "50 mm (75 mm KB)"},
        {"a focal length alone", [] { return focalLength(4.3, {}); }, "4,3 mm"},
        {"flash fired", [] { return flash(0x19); }, "ausgelöst"},
        {"flash not fired", [] { return flash(0x10); }, "nicht ausgelöst"},
        {"a negative correction", [] { return exposureBias(-0.7); }, "\u22120,7 EV"},
        {"a positive correction", [] { return exposureBias(1); }, "+1,0 EV"},
        {"no correction", [] { return exposureBias(-0.01); }, "0,0 EV"},
        {"a position with altitude", [] { return gpsPosition(46.49861, 11.35472, 262); },
         "46,49861° N, 11,35472° O, 262 m"},
        {"south and west", [] { return gpsPosition(-33.85678, -70.5, {}); },
         "33,85678° S, 70,50000° W"},
        {"below the sea", [] { return gpsPosition(31.5, 35.5, -430.4); },
         "31,50000° N, 35,50000° O, \u2212430 m"},
        {"a picture size", [] { return pixelSize(QSize(6000, 4000)); },
         "6.000 × 4.000 Pixel (24,0 MP)"},
        {"a small picture", [] { return pixelSize(QSize(96, 64)); }, "96 × 64 Pixel"},
        {"a bit depth", [] { return bitDepth(8); }, "8 Bit je Kanal"},
        {"make repeated in the model", [] { return camera("Canon", "Canon EOS R5"); },
         "Canon EOS R5"},
        {"make's first word in the model", [] { return camera("NIKON CORPORATION", "NIKON Z 6"); },
         "NIKON Z 6"},
        {"make and model", [] { return camera("FUJIFILM", "X-T4"); }, "FUJIFILM X-T4"},
        {"only a make", [] { return camera("Leica", ""); }, "Leica"},
        {"upright", [] { return orientation(1); }, "normal"},
        {"turned", [] { return orientation(6); }, "um 90° im Uhrzeigersinn gedreht"},
        {"no orientation", [] { return orientation(9); }, ""},
        {"nclx", [] { return nclxColours(12, 13); }, "Display P3, sRGB-Kurve"},
        {"nclx HDR", [] { return nclxColours(9, 16); }, "BT.2020, PQ (HDR)"},
        {"nclx unknown", [] { return nclxColours(2, 2); }, ""},
        {"a still format", [] { return formatName("JPEG", {}, {}); }, "JPEG"},
        {"an animation", [] { return formatName("PNG", 24, 2400); },
         "PNG (animiert, 24 Bilder, 2,4 s)"},
        {"one frame", [] { return formatName("PNG", 1, 100); }, "PNG"},
        {"a rating", [] { return rating(4); }, "4 von 5"},
        {"rejected", [] { return rating(-1); }, "abgelehnt"},
        {"not rated", [] { return rating(0); }, ""},
        {"grouped thousands", [] { return germanNumber(1234567.891, 2); }, "1.234.567,89"},
    };
    // EXPECT instead of ASSERT, so one run reports every wrong value, each under its description.
    for (const Case& c : cases) EXPECT_EQ(c.format(), QString::fromUtf8(c.expected)) << c.what;
}

}  // namespace
}  // namespace quorvane::properties
