// The rows of the properties window: every group in its order with the camera's facts, and a
// picture that knows nothing of itself has only what the file system tells and its format.
#include "properties/property_rows.h"

#include <gtest/gtest.h>

namespace quorvane::properties {
namespace {

FileFacts cameraFile() {
    FileFacts file;
    file.name = QStringLiteral("IMG_0042.JPG");
    file.folder = QStringLiteral("/home/erika/Bilder");
    file.bytes = 3561472;
    file.modified = QDateTime(QDate(2026, 12, 24), QTime(18, 30, 5));
    return file;
}

// Neither a colour profile, nclx values nor a title is set. The test below relies on that: the
// colour space must read as assumed sRGB, and no title row may appear.
pictures::PictureFacts cameraFacts() {
    pictures::PictureFacts p;
    p.format = QStringLiteral("JPEG");
    p.bitsPerChannel = 8;
    p.orientation = 1;
    p.make = QStringLiteral("Quorvane Optics");
    // The model repeats the make, so the camera row must name the maker only once.
    p.model = QStringLiteral("Quorvane Optics QX-7");
    p.lens = QStringLiteral("QO 50mm F1.8");
    p.dateTaken = QStringLiteral("2026:12:24 18:30:05");
    p.dateOffset = QStringLiteral("+01:00");
    p.exposureSeconds = 1.0 / 250;
    p.fNumber = 2.8;
    p.iso = 400;
    p.focalMm = 50;
    p.focal35Mm = 75;
    // Bit 0 alone, the EXIF flag for a flash that fired.
    p.flash = 1;
    p.exposureBias = -0.7;
    p.latitude = 46.49861;
    p.longitude = 11.35472;
    p.altitude = 262;
    p.artist = QStringLiteral("Erika Muster");
    p.copyright = QStringLiteral("© 2026 Erika Muster");
    return p;
}

// Comparing the complete vectors fixes the groups, labels, values and order at once; an extra or
// missing row fails as surely as a wrong text.
TEST(PropertyRows, ACamerasPictureFillsEveryGroupInOrder) {
    const std::vector<Row> expected = {
        {"Datei", "Name", "IMG_0042.JPG"},
        {"Datei", "Ordner", "/home/erika/Bilder"},
        {"Datei", "Dateigröße", "3,4 MB (3.561.472 Bytes)"},
        {"Datei", "Geändert", "24.12.2026, 18:30:05"},
        {"Bild", "Format", "JPEG"},
        {"Bild", "Bildgröße", "6.000 × 4.000 Pixel (24,0 MP)"},
        {"Bild", "Farbtiefe", "8 Bit je Kanal"},
        {"Bild", "Farbraum", "sRGB (angenommen)"},
        {"Bild", "Ausrichtung", "normal"},
        {"Aufnahme", "Aufnahmedatum", "24.12.2026, 18:30:05 (UTC+01:00)"},
        {"Aufnahme", "Kamera", "Quorvane Optics QX-7"},
        {"Aufnahme", "Objektiv", "QO 50mm F1.8"},
        {"Aufnahme", "Belichtungszeit", "1/250 s"},
        {"Aufnahme", "Blende", "f/2,8"},
        {"Aufnahme", "ISO", "400"},
        {"Aufnahme", "Brennweite", "50 mm (75 mm KB)"},
        {"Aufnahme", "Blitz", "ausgelöst"},
        {"Aufnahme", "Belichtungskorrektur", "\u22120,7 EV"},
        {"Ort", "GPS-Position", "46,49861° N, 11,35472° O, 262 m"},
        {"Ort", "Urheber", "Erika Muster"},
        {"Ort", "Copyright", "© 2026 Erika Muster"},
    };
    // The picture's size is an argument of its own and not one of the facts: 6000 × 4000 makes the
    // 24,0 MP expected above.
    EXPECT_EQ(propertyRows(cameraFile(), cameraFacts(), QSize(6000, 4000)), expected);
}

// Only the name is set among the file's facts, so folder, size and date must leave no rows behind,
// and the group "Aufnahme" is missing altogether. The size shows its megapixels here: 640 × 480 is
// 307,200 pixels, rounded to 0,3 MP.
TEST(PropertyRows, RowsWithoutAValueAreLeftOutAndTheColoursNamedAsKnown) {
    pictures::PictureFacts p;
    p.format = QStringLiteral("HEIC");
    p.nclxPrimaries = 12;
    p.nclxTransfer = 13;
    p.title = QStringLiteral("Bozen");
    FileFacts file;
    file.name = QStringLiteral("a.heic");
    const std::vector<Row> expected = {
        {"Datei", "Name", "a.heic"},
        {"Bild", "Format", "HEIC"},
        {"Bild", "Bildgröße", "640 × 480 Pixel (0,3 MP)"},
        {"Bild", "Farbraum", "Display P3, sRGB-Kurve"},
        {"Ort", "Titel", "Bozen"},
    };
    EXPECT_EQ(propertyRows(file, p, QSize(640, 480)), expected);
    // The nclx values stay set, so this shows that a named profile wins over them.
    p.colourProfile = QStringLiteral("Adobe RGB (1998)");
    // Index 3 is the colour space row, after name, format and picture size; another row ahead of
    // it would shift the index.
    EXPECT_EQ(propertyRows(file, p, QSize(640, 480))[3].value, QStringLiteral("Adobe RGB (1998)"));
}

TEST(PropertyRows, CopiedTextIsOneLabelAndValueALine) {
    // The two rows belong to different groups, yet the copied text has neither a group heading nor
    // a blank line between them. The last line ends with a line break too.
    const std::vector<Row> rows = {{"Datei", "Name", "a.jpg"}, {"Aufnahme", "ISO", "400"}};
    EXPECT_EQ(copiedText(rows), QStringLiteral("Name: a.jpg\nISO: 400\n"));
}

}  // namespace
}  // namespace quorvane::properties
