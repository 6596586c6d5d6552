/*
 * Draws a known picture, encodes it in ways a decoder has to cope with, and measures how far a
 * decoded result lies from a reference. Encoding goes through Qt's writers where they suffice; the
 * Exif segment, PNG chunks and GIF streams are put together byte by byte in memory. Big-endian
 * numbers serve the PNG chunks, while the GIF writer stores its words low byte first. The
 * functions keep no state of their own between calls, though the reference decoder briefly changes
 * a Qt setting that is shared by the whole process.
 */
#include "support/test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstdlib>

namespace quorvane::testing {

// Shapes are placed by fractions of the width and height, so the scene keeps its layout at any
// size and a scaled decode can be compared with it.
QImage makeTestImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height() / 2.0);
    gradient.setColorAt(0, QColor(200, 40, 30));
    gradient.setColorAt(0.5, QColor(240, 220, 90));
    gradient.setColorAt(1, QColor(20, 60, 180));
    painter.fillRect(image.rect(), gradient);
    const int w = size.width(), h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 160, 60));
    painter.drawEllipse(QRectF(w * 0.05, h * 0.1, w * 0.3, h * 0.25));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawRect(QRectF(w * 0.6, h * 0.55, w * 0.3, h * 0.12));
    painter.setBrush(QColor(10, 10, 10));
    painter.drawRect(QRectF(w * 0.1, h * 0.7, w * 0.08, h * 0.25));
    QFont font;
    // The floor of 8 matters for small pictures: with a height of 2, h / 3 is 0, and Qt rejects a
    // pixel size that is not positive.
    font.setPixelSize(std::max(8, h / 3));
    painter.setFont(font);
    painter.setPen(QColor(90, 0, 120));
    painter.drawText(QRectF(w * 0.35, h * 0.2, w * 0.3, h * 0.5), Qt::AlignCenter,
                     QStringLiteral("R"));
    return image;
}

bool writePicture(const QString& path, const QImage& image, const char* format, int quality,
                  bool progressive) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image);
}

// Only the lowest `size` bytes are kept: 0x0112 in 2 bytes gives 01 12, and higher bits of a
// larger value are dropped.
QByteArray bigEndian(quint32 value, int size) {
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i) bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The checksum covers type and data but not the length field, which counts the data alone. `type`
// must point to at least four characters.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : body) {
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return bigEndian(quint32(data.size())) + body + bigEndian(c ^ 0xFFFFFFFFu);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Applies the inverse of what a viewer does: for 6 the viewer turns the picture 90 degrees
// clockwise, so the stored pixels are turned 90 degrees the other way. For 5 to 8 width and height
// swap, so an upright 40 x 30 is stored as 30 x 40.
QImage storedForOrientation(const QImage& upright, int orientation) {
    QTransform turn;  // what the stored pixels need to be shown upright, undone
    switch (orientation) {
        case 2:
            return upright.mirrored(true, false);
        case 3:
            return upright.mirrored(true, true);
        case 4:
            return upright.mirrored(false, true);
        case 5:
            return upright.transformed(turn.rotate(90)).mirrored(true, false);  // transposed
        case 6:
            return upright.transformed(turn.rotate(-90));
        case 7:
            return upright.transformed(turn.rotate(90)).mirrored(false, true);  // transversed
        case 8:
            return upright.transformed(turn.rotate(90));
        default:
            return upright;
    }
}

bool writeExifJpeg(const QString& path, const QImage& upright, int orientation) {
    QByteArray jpeg;
    {
        // The buffer writes straight into `jpeg`, so its scope ends before the array is changed
        // below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!storedForOrientation(upright, orientation).save(&buffer, "jpg", 90)) return false;
    }
    // APP1 "Exif": a little-endian TIFF header and one IFD with the Orientation tag (0x0112,
    // SHORT, one value), placed right after the start-of-image marker.
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8) +  // header, IFD at offset 8
                            QByteArray("\x01\0", 2) +           // one entry
                            QByteArray("\x12\x01\x03\0\x01\0\0\0", 8) + char(orientation) +
                            QByteArray(3, '\0') +  // the value, padded
                            QByteArray(4, '\0');   // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 bytes of identifier and 26
    // of TIFF data give 34, stored high byte first, unlike the little-endian TIFF fields.
    const int length = int(payload.size()) + 2;
    const QByteArray app1 =
        QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    if (!jpeg.startsWith("\xFF\xD8")) return false;
    jpeg.insert(2, app1);
    return writeBytes(path, jpeg);
}

namespace {

void putWord(QByteArray& out, int value) { out += char(value & 0xFF), out += char(value >> 8); }

// The pixels of a frame as LZW codes of 3 bits, written without compression: a clear code
// before every two pixels keeps the code table from growing past 3 bits.
QByteArray lzwUncompressed(int pixels, int colour) {
    constexpr int kClear = 4, kEnd = 5, kBits = 3;
    QByteArray bytes;
    quint32 buffer = 0;
    int filled = 0;
    auto put = [&](int code) {
        buffer |= quint32(code) << filled;
        filled += kBits;
        while (filled >= 8) {
            bytes += char(buffer & 0xFF);
            buffer >>= 8;
            filled -= 8;
        }
    };
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0) put(kClear);
        put(colour);
    }
    put(kEnd);
    if (filled > 0) bytes += char(buffer & 0xFF);
    QByteArray blocks(1, char(2));  // the LZW minimum code size
    // Each sub-block starts with its length in one byte, hence at most 255 bytes of data; the
    // zero-length block appended at the end closes the list.
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + '\0';
}

}  // namespace

QByteArray gifBytes(QSize screen, const QList<GifFrame>& frames) {
    QByteArray gif("GIF89a");
    putWord(gif, screen.width());
    putWord(gif, screen.height());
    gif += char(0x81);  // a global colour table of 4 entries
    gif += '\0';        // background colour
    gif += '\0';        // aspect ratio
    // Four RGB triples in the order that GifFrame::colour indexes. The explicit length is needed
    // because the literal contains zero bytes, as do the extension blocks below.
    gif += QByteArray("\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\xFF", 12);
    const bool animated = frames.size() > 1;
    if (animated)  // NETSCAPE2.0: loop for ever
        gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    for (const GifFrame& frame : frames) {
        // The flags byte 04 asks the decoder to leave the frame in place, so a later, smaller
        // frame is drawn over what came before. The delay 0A is 10 hundredths of a second.
        if (animated) gif += QByteArray("\x21\xF9\x04\x04\x0A\0\0\0", 8);  // 1/10 s
        gif += ',';
        putWord(gif, frame.rect.x());
        putWord(gif, frame.rect.y());
        putWord(gif, frame.rect.width());
        putWord(gif, frame.rect.height());
        gif += '\0';  // no local colour table, not interlaced
        gif += lzwUncompressed(frame.rect.width() * frame.rect.height(), frame.colour);
    }
    return gif + ';';
}

// Alpha is ignored. Null images give 255, which also keeps the division from meeting zero pixels.
// In a 2 x 1 picture, one channel off by 60 gives 60 / 6 = 10.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

QImage referencePixels(const QString& path, QSize size, QRect region) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const int previous = QImageReader::allocationLimit();
    // The limit applies to the whole process; 0 lifts it so that large pictures decode, and the
    // previous value is put back right after the read.
    QImageReader::setAllocationLimit(0);
    QImage whole = reader.read();
    QImageReader::setAllocationLimit(previous);
    // `region` is in upright coordinates, since the reader has already applied the orientation.
    if (!region.isEmpty()) whole = whole.copy(region);
    return whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Premultiplying makes the colour hidden under fully transparent pixels count for nothing. Unlike
// meanDifference, two null images compare as 0.
int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int most = 0;
    for (int y = 0; y < p.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* t = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            for (int c = 0; c < 4; ++c)
                most = std::max(
                    most, std::abs(int((s[x] >> (8 * c)) & 0xFF) - int((t[x] >> (8 * c)) & 0xFF)));
    }
    return most;
}

}  // namespace quorvane::testing
