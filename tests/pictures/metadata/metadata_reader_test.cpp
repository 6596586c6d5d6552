// What a picture file says about itself, read in the decoding worker: a camera's JPEG, HEIC and
// PNG with EXIF, a WebP with XMP, a picture without metadata, hostile metadata blocks that give
// what could be read and nothing more, without harm to the worker, and what the overview reads:
// the date taken and a thumbnail PNG's texts.
#include "pictures/metadata/metadata_reader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <functional>
#include <optional>

#include "pictures/metadata/picture_facts.h"
#include "pictures/worker/worker_pool.h"
#include "support/metadata_pictures.h"
#include "support/modern_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using pictures::PictureFacts;
using testing::exiftool;

void expectCameraFacts(const PictureFacts& f) {
    EXPECT_EQ(f.make, QStringLiteral("Quorvane Optics"));
    EXPECT_EQ(f.model, QStringLiteral("Quorvane Optics QX-7"));
    EXPECT_EQ(f.lens, QStringLiteral("QO 50mm F1.8"));
    EXPECT_DOUBLE_EQ(f.exposureSeconds.value_or(0), 1.0 / 250);
    EXPECT_DOUBLE_EQ(f.fNumber.value_or(0), 2.8);
    EXPECT_EQ(f.iso, 400);
    EXPECT_DOUBLE_EQ(f.focalMm.value_or(0), 50);
    EXPECT_EQ(f.focal35Mm, 75);
    EXPECT_EQ(int(f.flash.value_or(0)) & 1, 1);
    EXPECT_NEAR(f.exposureBias.value_or(0), -0.7, 0.01);
    EXPECT_EQ(f.dateTaken, QStringLiteral("2026:12:24 18:30:05"));
    EXPECT_EQ(f.dateOffset, QStringLiteral("+01:00"));
    EXPECT_NEAR(f.latitude.value_or(0), 46.49861, 1e-5);
    EXPECT_NEAR(f.longitude.value_or(0), 11.35472, 1e-5);
    EXPECT_NEAR(f.altitude.value_or(0), 262, 1e-6);
    EXPECT_EQ(f.artist, QStringLiteral("Erika Muster"));
    EXPECT_EQ(f.copyright, QStringLiteral("© 2026 Erika Muster"));
}

TEST(PictureMetadata, ACamerasJpegGivesEveryCameraFactFromTheWorker) {
    QTemporaryDir dir;
    const QString path = testing::makeCameraJpeg(dir.path(), QStringLiteral("camera.jpg"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(worker_pool::inProcess());
    const PictureFacts f = worker_pool::facts(path);
    EXPECT_EQ(f.format, QStringLiteral("JPEG"));
    EXPECT_EQ(f.bitsPerChannel, 8);
    expectCameraFacts(f);
}

// The camera's EXIF block in the containers that carry one: HEIF's and AVIF's metadata item
// (libheif), JPEG XL's Exif box, PNG's eXIf chunk.
TEST(PictureMetadata, HeicAvifJxlAndPngCarryTheCamerasExifBlock) {
    QTemporaryDir dir;
    const QImage image = testing::makeTestImage(QSize(64, 48));
    struct Case {
        QString path;
        const char* format;
        int bits;
    };
    std::vector<Case> cases;
    for (const auto& [encoder, format] :
         {std::pair("heic", "HEIC"), std::pair("avif", "AVIF"), std::pair("jxl", "JPEG XL")}) {
        const testing::ModernPicture made =
            testing::makeModernPicture(dir.path(), QStringLiteral("camera"), encoder, image);
        ASSERT_FALSE(made.path.isEmpty()) << encoder;
        cases.push_back({made.path, format, 8});
    }
    const QString png = dir.filePath(QStringLiteral("camera.png"));
    ASSERT_TRUE(testing::writePicture(png, image, "png"));
    cases.push_back({png, "PNG", 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // -m: exiftool puts a bare JPEG XL codestream into its container first.
        ASSERT_TRUE(exiftool(c.path, QStringList{QStringLiteral("-m")} + testing::cameraTags()));
        const PictureFacts f = worker_pool::facts(c.path);
        EXPECT_EQ(f.format, QString::fromLatin1(c.format));
        if (QByteArrayView(c.format) != "JPEG XL") EXPECT_EQ(f.bitsPerChannel, c.bits);
        expectCameraFacts(f);
    }
    EXPECT_TRUE(testing::fileBytes(png).contains("eXIf"));
}

TEST(PictureMetadata, AWebpsXmpGivesTitleDescriptionRatingAndAuthor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("xmp.webp"));
    ASSERT_TRUE(testing::writePicture(path, testing::makeTestImage(QSize(64, 48)), "webp"));
    ASSERT_TRUE(exiftool(
        path, {QStringLiteral("-XMP-dc:Title=Bozen am Abend"),
               QStringLiteral("-XMP-dc:Description=Die Talferwiesen"),
               QStringLiteral("-XMP-xmp:Rating=4"), QStringLiteral("-XMP-dc:Creator=Erika Muster"),
               QStringLiteral("-XMP-dc:Rights=CC BY 4.0")}));
    const PictureFacts f = worker_pool::facts(path);
    EXPECT_EQ(f.format, QStringLiteral("WebP"));
    EXPECT_EQ(f.title, QStringLiteral("Bozen am Abend"));
    EXPECT_EQ(f.description, QStringLiteral("Die Talferwiesen"));
    EXPECT_EQ(f.rating, 4);
    EXPECT_EQ(f.artist, QStringLiteral("Erika Muster"));
    EXPECT_EQ(f.copyright, QStringLiteral("CC BY 4.0"));
}

TEST(PictureMetadata, APictureWithoutMetadataGivesOnlyItsFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(testing::writePicture(path, testing::makeTestImage(QSize(32, 32)), "png"));
    PictureFacts expected;
    expected.format = QStringLiteral("PNG");
    expected.bitsPerChannel = 8;
    EXPECT_EQ(worker_pool::facts(path), expected);
}

// A little-endian TIFF structure with one IFD of `entries` (12 bytes each, as written) and
// `values` after it, the next IFD at `next`.
QByteArray tiffBlock(const QByteArray& entries, int count, quint32 next, const QByteArray& values) {
    QByteArray b("II*\0\x08\0\0\0", 8);
    b += char(count & 0xFF);
    b += char(count >> 8);
    b += entries;
    b.append(reinterpret_cast<const char*>(&next), 4);
    b += values;
    return b;
}

QByteArray entry(quint16 tag, quint16 type, quint32 count, quint32 value) {
    QByteArray e;
    e.append(reinterpret_cast<const char*>(&tag), 2);
    e.append(reinterpret_cast<const char*>(&type), 2);
    e.append(reinterpret_cast<const char*>(&count), 4);
    e.append(reinterpret_cast<const char*>(&value), 4);
    return e;
}

// Make "Loop" (ASCII, five bytes after an IFD of n entries).
QByteArray makeEntry(int n) { return entry(0x010F, 2, 5, 8 + 2 + 12 * n + 4); }

QByteArray jpegWithExif(const QByteArray& tiff) {
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    testing::makeTestImage(QSize(16, 16)).save(&out, "jpeg");
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    return jpeg.left(2) + "\xFF\xE1" + testing::bigEndian(quint32(app1.size() + 2), 2) + app1 +
           jpeg.mid(2);
}

TEST(PictureMetadata, HostileBlocksGiveWhatCouldBeReadAndLeaveTheWorkerWell) {
    QTemporaryDir dir;
    const QByteArray loop("Loop\0", 5);
    QByteArray xmp =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
        "xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "xmlns:dc='http://purl.org/dc/elements/1.1/' dc:title='Gross' dc:format='";
    xmp += QByteArray(60 << 20, 'x') + "'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    QByteArray png = testing::fileBytes([&] {
        const QString p = dir.filePath(QStringLiteral("base.png"));
        testing::writePicture(p, testing::makeTestImage(QSize(16, 16)), "png");
        return p;
    }());
    const QByteArray pngExif = testing::pngChunk("eXIf", tiffBlock(makeEntry(1), 1, 0, loop));
    const QByteArray pngXmp =
        testing::pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp);
    png = png.left(33) + pngExif + pngXmp + png.mid(33);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString make;  // what could be read
    };
    const Case cases[] = {
        {"truncated IFD",
         jpegWithExif(tiffBlock(makeEntry(3) + entry(0x0110, 2, 40, 200).left(5), 3, 0, {})),
         {}},
        {"IFD loop", jpegWithExif(tiffBlock(makeEntry(1), 1, 8, loop)), QStringLiteral("Loop")},
        {"IFD1 back to IFD0",
         jpegWithExif(tiffBlock(makeEntry(1), 1, 31, loop) + QByteArray("\x01\0", 2) +
                      entry(0x0110, 2, 5, 8 + 2 + 12 + 4) + QByteArray("\x08\0\0\0", 4)),
         QStringLiteral("Loop")},
        {"count of 2^31",
         jpegWithExif(tiffBlock(makeEntry(2) + entry(0x0110, 2, 0x80000000u, 40), 2, 0, loop)),
         QStringLiteral("Loop")},
        {"60 MB XMP packet", png, QStringLiteral("Loop")},
    };
    // The worker runs before the first case, so that a replaced one shows.
    worker_pool::facts(dir.filePath(QStringLiteral("base.png")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pic"));
        ASSERT_TRUE(testing::writeBytes(path, c.bytes));
        const pid_t before = worker_pool::factsWorkerPid();
        PictureFacts f;
        ASSERT_NO_THROW(f = worker_pool::facts(path));
        EXPECT_FALSE(f.format.isEmpty());
        if (!c.make.isEmpty()) EXPECT_EQ(f.make, c.make);
        EXPECT_TRUE(f.model.isEmpty());
        EXPECT_TRUE(f.title.isEmpty());  // the oversized packet's title is left out
        // The same worker answers: it neither died nor was replaced.
        EXPECT_EQ(worker_pool::factsWorkerPid(), before);
    }
}

// A JPEG start with an APP1 EXIF block in either byte order: IFD0 pointing to an Exif IFD with
// DateTimeOriginal of `type` (2: ASCII).
QByteArray exifDateJpeg(const QByteArray& date, bool bigEndian, quint16 type = 2) {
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

// What the overview asks of every file: when a photo was taken (its EXIF date in either byte
// order, the camera's clock as UTC), and a thumbnail PNG's shared-cache texts; anything
// malformed, cut short or missing gives none.
TEST(PictureMetadata, DateTakenAndThumbnailTexts) {
    const QByteArray little = exifDateJpeg("2021:07:14 09:30:05", false);
    const QByteArray png = pngWithTexts({{"Software", "x"},
                                         {"Thumb::URI", "file:///home/a/b%20c.jpg"},
                                         {"Thumb::MTime", "1700000000"}});
    // Qt writes a text longer than 40 characters as zTXt, one beyond Latin-1 as iTXt.
    const QString longUri = "file:///home/anna/Bilder/Urlaub%202024/" + QString(60, 'x') + ".jpg";
    const QString utf8Uri = QString::fromUtf8("file:///home/anna/Bilder/Ü€.jpg");
    const QString longestUri = "file:///" + QString(2047 - 8, 'a');
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<qint64> taken;
        QString uri, mtime;
    } cases[] = {
        {"little-endian", little, utc(2021, 7, 14, 9, 30, 5)},
        {"big-endian", exifDateJpeg("1999:12:31 23:59:59", true), utc(1999, 12, 31, 23, 59, 59)},
        {"a blank date, as cameras without a clock write",
         exifDateJpeg("    :  :     :  :  ", false)},
        {"a date that is none", exifDateJpeg("2021:13:40 25:00:00", false)},
        {"the tag of another type", exifDateJpeg("2021:07:14 09:30:05", false, 7)},
        {"cut short within the block", little.first(little.size() - 30)},
        {"no JPEG", "GIF89a" + little.mid(2)},
        {"nothing", QByteArray()},
        {"tEXt", png, {}, "file:///home/a/b%20c.jpg", "1700000000"},
        {"zTXt", pngWithTexts({{"Thumb::URI", longUri}}), {}, longUri},
        {"iTXt", pngWithTexts({{"Thumb::URI", utf8Uri}}), {}, utf8Uri},
        {"the longest URI", pngWithTexts({{"Thumb::URI", longestUri}}), {}, longestUri},
        {"no texts", pngWithTexts({})},
        {"a URI too long to keep", pngWithTexts({{"Thumb::URI", longestUri + "a"}})},
        {"an MTime too long to keep", pngWithTexts({{"Thumb::MTime", QString(32, '1')}})},
        {"cut before the chunk ends", png.first(40)},
        {"no PNG", "x" + png.mid(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the record arrives from the worker.
        const PictureFacts f =
            pictures::unpack(pictures::pack(pictures::readFacts(c.bytes, nullptr)));
        EXPECT_EQ(pictures::takenSeconds(f.dateTaken), c.taken);
        EXPECT_EQ(f.thumbUri, c.uri);
        EXPECT_EQ(f.thumbMTime, c.mtime);
    }
}

TEST(PictureMetadata, TheWorkerReadsTheDateAndTheThumbnailTexts) {
    QTemporaryDir dir;
    ASSERT_TRUE(
        testing::writeBytes(dir.filePath("a.jpg"), exifDateJpeg("2021:07:14 09:30:05", true)));
    const QString uri = "file:///" + QString(2047 - 8, 'u');
    ASSERT_TRUE(testing::writeBytes(dir.filePath("t.png"),
                                    pngWithTexts({{"Thumb::URI", uri}, {"Thumb::MTime", "12"}})));
    ASSERT_FALSE(worker_pool::inProcess());
    EXPECT_EQ(pictures::takenSeconds(worker_pool::facts(dir.filePath("a.jpg")).dateTaken),
              utc(2021, 7, 14, 9, 30, 5));
    const PictureFacts thumb = worker_pool::facts(dir.filePath("t.png"));
    EXPECT_EQ(thumb.thumbUri, uri);
    EXPECT_EQ(thumb.thumbMTime, "12");
}

}  // namespace
}  // namespace quorvane
