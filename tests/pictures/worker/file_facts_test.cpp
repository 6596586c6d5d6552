// What a file's first bytes tell without decoding it: a JPEG's EXIF date taken in either byte
// order, a PNG's Thumb::URI and Thumb::MTime; anything malformed, cut short or missing gives
// nothing. The facts come from the decoding workers as they do in this process.
#include "pictures/worker/file_facts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include "pictures/worker/worker_pool.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

// A JPEG start with an APP1 EXIF block: IFD0 pointing to an Exif IFD with DateTimeOriginal.
QByteArray exifJpeg(const QByteArray& date, bool bigEndian, quint16 type = 2) {
    QByteArray tiff;
    const auto u16 = [&](quint16 v) {
        char b[2];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    tiff.append(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    u32(8);  // IFD0 at 8
    u16(1);  // one entry: the Exif IFD's pointer
    u16(0x8769), u16(4), u32(1), u32(26);
    u32(0);  // no next IFD; the Exif IFD at 26
    u16(1);
    u16(0x9003), u16(type), u32(20), u32(44);
    u32(0);
    tiff.append(date).append('\0');  // at 44
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg.append("\xFF\xE0\x00\x04\x00\x00", 6);  // an APP0 before it, empty
    jpeg.append("\xFF\xE1", 2);
    const quint16 length = quint16(app1.size() + 2);
    jpeg.append(char(length >> 8)).append(char(length & 0xFF)).append(app1);
    jpeg.append("\xFF\xDA\x00\x02", 4);
    return jpeg;
}

qint64 utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch();
}

QByteArray pngWithTexts(const QList<std::pair<QString, QString>>& texts) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const auto& [key, value] : texts) image.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TEST(FileFacts, JpegDateTakenFromItsExif) {
    const QByteArray little = exifJpeg("2021:07:14 09:30:05", false);
    struct Case {
        const char* what;
        QByteArray head;
        qint64 taken;
    } cases[] = {
        {"little-endian", little, utc(2021, 7, 14, 9, 30, 5)},
        {"big-endian", exifJpeg("1999:12:31 23:59:59", true), utc(1999, 12, 31, 23, 59, 59)},
        {"a blank date, as cameras without a clock write", exifJpeg("    :  :     :  :  ", false),
         -1},
        {"a date that is none", exifJpeg("2021:13:40 25:00:00", false), -1},
        {"the tag of another type", exifJpeg("2021:07:14 09:30:05", false, 7), -1},
        {"cut short within the block", little.first(little.size() - 30), -1},
        {"no JPEG", "GIF89a" + little.mid(2), -1},
        {"nothing", QByteArray(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(file_facts::read(c.head).taken, c.taken) << c.what;
}

TEST(FileFacts, PngThumbnailTexts) {
    const QByteArray png = pngWithTexts({{"Software", "x"},
                                         {"Thumb::URI", "file:///home/a/b%20c.jpg"},
                                         {"Thumb::MTime", "1700000000"}});
    FileFacts facts = file_facts::read(png);
    EXPECT_EQ(facts.thumbUri, "file:///home/a/b%20c.jpg");
    EXPECT_EQ(facts.thumbMTime, "1700000000");
    EXPECT_EQ(facts.taken, -1);
    // Qt writes a text longer than 40 characters as zTXt, one beyond Latin-1 as iTXt.
    const QString longUri = "file:///home/anna/Bilder/Urlaub%202024/" + QString(60, 'x') + ".jpg";
    const QString utf8Uri = QString::fromUtf8("file:///home/anna/Bilder/Ü€.jpg");
    for (const QString& uri : {longUri, utf8Uri})
        EXPECT_EQ(file_facts::read(pngWithTexts({{"Thumb::URI", uri}})).thumbUri, uri);
    struct Case {
        const char* what;
        QByteArray head;
    } none[] = {
        {"no texts", pngWithTexts({})},
        {"a URI too long to keep", pngWithTexts({{"Thumb::URI", "file:///" + QString(3000, 'a')}})},
        {"cut before the chunk ends", png.first(40)},
        {"no PNG", "x" + png.mid(1)},
    };
    for (const Case& c : none) EXPECT_TRUE(file_facts::read(c.head).thumbUri.isEmpty()) << c.what;
}

TEST(FileFacts, TheWorkersReadTheSameFacts) {
    QTemporaryDir dir;
    ASSERT_TRUE(testing::writeBytes(dir.filePath("a.jpg"), exifJpeg("2021:07:14 09:30:05", true)));
    ASSERT_TRUE(testing::writeBytes(
        dir.filePath("t.png"),
        pngWithTexts({{"Thumb::URI", "file:///x.jpg"}, {"Thumb::MTime", "12"}})));
    ASSERT_FALSE(worker_pool::inProcess());
    EXPECT_EQ(worker_pool::fileFacts(dir.filePath("a.jpg")).taken, utc(2021, 7, 14, 9, 30, 5));
    const FileFacts thumb = worker_pool::fileFacts(dir.filePath("t.png"));
    EXPECT_EQ(thumb.thumbUri, "file:///x.jpg");
    EXPECT_EQ(thumb.thumbMTime, "12");
}

}  // namespace
}  // namespace quorvane
