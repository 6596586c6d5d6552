// What a picture file says about itself, read in the decoding worker: a camera's JPEG, HEIC and
// PNG with EXIF, a WebP with XMP, a picture without metadata, and hostile metadata blocks that
// give what could be read and nothing more, without harm to the worker.
#include "pictures/metadata/metadata_reader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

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

}  // namespace
}  // namespace quorvane
