/*
 * Finds when a photo was taken from the first bytes of a JPEG. jpegTaken steps through the
 * segments to the Exif data, takenInExif follows the TIFF directories in it to the original date,
 * and dateOf turns that text into seconds since the epoch. Offsets inside the Exif data count from
 * its TIFF header, which is where the view handed to Tiff starts.
 */
#include "pictures/formats/jpeg/jpeg_taken.h"

#include <QDateTime>
#include <QTimeZone>

namespace quorvane::pictures {

namespace {

constexpr int kMaxEntries = 1024;  // entries of one IFD looked at
constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kAscii = 2;
constexpr qsizetype kDateLength = 19;  // "YYYY:MM:DD HH:MM:SS"

// The TIFF structure inside the APP1 segment, in its byte order.
class Tiff {
public:
    Tiff(QByteArrayView bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
    // Compares `size` with what is left after `at` instead of adding the two, so large values
    // cannot overflow.
    bool has(qint64 at, qint64 size) const {
        return at >= 0 && size >= 0 && at <= bytes_.size() && size <= bytes_.size() - at;
    }
    // Does no bounds check of its own: callers make sure of the bytes first, with has(), find() or
    // a size test.
    quint16 u16(qint64 at) const {
        const auto b = [&](qint64 i) { return quint16(quint8(bytes_[i])); };
        return big_ ? quint16(b(at) << 8 | b(at + 1)) : quint16(b(at + 1) << 8 | b(at));
    }
    quint32 u32(qint64 at) const {
        return big_ ? quint32(u16(at)) << 16 | u16(at + 2) : quint32(u16(at + 2)) << 16 | u16(at);
    }
    // The entry of `tag` in the IFD at `ifd`: its offset, or -1.
    qint64 find(qint64 ifd, quint16 tag) const {
        if (!has(ifd, 2)) return -1;
        const int count = std::min<int>(u16(ifd), kMaxEntries);
        for (int i = 0; i < count; ++i) {
            const qint64 entry = ifd + 2 + qint64(i) * 12;
            // An entry that is returned has all its 12 bytes in the view, so its type, count and
            // value can be read unchecked.
            if (!has(entry, 12)) return -1;
            if (u16(entry) == tag) return entry;
        }
        return -1;
    }
    QByteArrayView bytes(qint64 at, qint64 size) const { return bytes_.sliced(at, size); }

private:
    QByteArrayView bytes_;
    bool big_;
};

std::optional<qint64> dateOf(QByteArrayView text) {
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(text.data(), text.size()),
                                                 QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!when.isValid()) return std::nullopt;
    // The text names no time zone, so its date and time are counted as if they were UTC.
    return QDateTime(when.date(), when.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

std::optional<qint64> takenInExif(QByteArrayView exif) {
    if (exif.size() < 8) return std::nullopt;
    const bool big = exif.startsWith("MM\0*");
    if (!big && !exif.startsWith("II*\0")) return std::nullopt;
    const Tiff tiff(exif, big);
    const qint64 pointer = tiff.find(tiff.u32(4), kExifPointer);
    if (pointer < 0) return std::nullopt;
    const qint64 entry = tiff.find(tiff.u32(pointer + 8), kDateTimeOriginal);
    // The count may be above 19, since Exif text usually ends in a zero byte; only the first 19
    // characters are used.
    if (entry < 0 || tiff.u16(entry + 2) != kAscii || tiff.u32(entry + 4) < kDateLength)
        return std::nullopt;
    // A value longer than four bytes does not fit in the entry, which holds its offset instead.
    const qint64 at = tiff.u32(entry + 8);
    if (!tiff.has(at, kDateLength)) return std::nullopt;
    return dateOf(tiff.bytes(at, kDateLength));
}

}  // namespace

std::optional<qint64> jpegTaken(QByteArrayView head) {
    if (head.size() < 4 || quint8(head[0]) != 0xFF || quint8(head[1]) != 0xD8) return std::nullopt;
    qsizetype at = 2;
    // The segments before the first scan; APP1 with "Exif\0\0" holds the TIFF structure.
    while (at + 4 <= head.size()) {
        if (quint8(head[at]) != 0xFF) return std::nullopt;
        const quint8 marker = quint8(head[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // the scan, or the end
        const qsizetype length = quint8(head[at + 2]) << 8 | quint8(head[at + 3]);
        if (length < 2 || at + 2 + length > head.size()) return std::nullopt;
        const QByteArrayView data = head.sliced(at + 4, length - 2);
        // Exif data without a usable date does not end the search; a later APP1 segment may still
        // give one.
        if (marker == 0xE1 && data.startsWith(QByteArrayView("Exif\0\0", 6)))
            if (const std::optional<qint64> taken = takenInExif(data.sliced(6))) return taken;
        // The length counts its own two bytes but not the marker's, so a length of 16 moves on by
        // 18.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace quorvane::pictures
