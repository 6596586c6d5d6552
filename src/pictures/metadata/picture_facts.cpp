/*
 * Carries a PictureFacts record across the process boundary as a sequence of tagged fields, and
 * normalises its texts. Two tables of member pointers drive both pack() and unpack(), and a
 * field's position in its table is its number in the bytes, so both ends need the same tables.
 * Texts go through plainText() on the way out and again on the way in, and unpack() checks each
 * length against the bytes that remain.
 */
#include "pictures/metadata/picture_facts.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quorvane::pictures {

namespace {

// Each field has a number of its own in the packed record: texts as a byte 't', the number, a
// 16-bit length and UTF-8; numbers as 'n', the number and a double.
using Text = QString PictureFacts::*;
using Number = std::optional<double> PictureFacts::*;

// Moving an entry renumbers the fields after it. The number travels as one byte, so a table can
// hold at most 256 entries.
constexpr Text kTexts[] = {
    &PictureFacts::format,     &PictureFacts::colourProfile, &PictureFacts::make,
    &PictureFacts::model,      &PictureFacts::lens,          &PictureFacts::dateTaken,
    &PictureFacts::dateOffset, &PictureFacts::artist,        &PictureFacts::copyright,
    &PictureFacts::title,      &PictureFacts::description,   &PictureFacts::thumbUri,
    &PictureFacts::thumbMTime,
};

int limitOf(Text text) {
    return text == &PictureFacts::thumbUri || text == &PictureFacts::thumbMTime
               ? PictureFacts::kMaxThumbChars
               : PictureFacts::kMaxTextChars;
}
constexpr Number kNumbers[] = {
    &PictureFacts::bitsPerChannel,
    &PictureFacts::nclxPrimaries,
    &PictureFacts::nclxTransfer,
    &PictureFacts::orientation,
    &PictureFacts::exposureSeconds,
    &PictureFacts::fNumber,
    &PictureFacts::iso,
    &PictureFacts::focalMm,
    &PictureFacts::focal35Mm,
    &PictureFacts::flash,
    &PictureFacts::exposureBias,
    &PictureFacts::latitude,
    &PictureFacts::longitude,
    &PictureFacts::altitude,
    &PictureFacts::rating,
    &PictureFacts::frames,
    &PictureFacts::durationMs,
};

}  // namespace

// maxChars counts UTF-16 units and must be at least 1, as the cut below looks at the last unit
// left.
QString plainText(const QString& text, int maxChars) {
    // Control characters go, a line break becomes a space, and a surrogate without its pair
    // (which UTF-8 cannot carry) goes; then the text is cut and trimmed, so that the result is
    // its own plain text.
    QString plain;
    // Stops as soon as the limit is passed, so a huge text costs no more than its start, apart
    // from characters that are dropped.
    for (qsizetype i = 0; i < text.size() && plain.size() <= maxChars; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            plain += c;
            plain += text[++i];
        } else if (c == u'\n' || c == u'\t') {
            // A carriage return is a control character and is dropped below, so "\r\n" becomes one
            // space, not two.
            plain += u' ';
        } else if (!c.isSurrogate() && c.category() != QChar::Other_Control) {
            plain += c;
        }
    }
    if (plain.size() > maxChars) {
        plain.truncate(maxChars);
        // The cut can split a pair: with 255 units and then a pair, plain has 257, is cut to 256
        // and ends in a lone high surrogate, so 255 remain.
        if (plain.back().isHighSurrogate()) plain.chop(1);
    }
    return plain.trimmed();
}

QByteArray pack(const PictureFacts& facts) {
    QByteArray bytes;
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const QByteArray utf8 = plainText(facts.*kTexts[i], limitOf(kTexts[i])).toUtf8();
        // Empty texts are not sent; unpack() leaves such a field empty, which comes to the same.
        if (utf8.isEmpty()) continue;
        // 16 bits are enough: the longest text has 2047 units of at most 3 bytes each, 6141 bytes.
        const auto length = std::uint16_t(utf8.size());
        bytes += 't';
        bytes += char(i);
        // Written in the machine's own byte order, as the doubles are, so both ends must share it.
        // A title "Sea" takes 7 bytes: 't', 9, the length 3 in two bytes, and the three letters.
        bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        bytes += utf8;
    }
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const std::optional<double> value = facts.*kNumbers[i];
        if (!value) continue;
        bytes += 'n';
        bytes += char(i);
        bytes.append(reinterpret_cast<const char*>(&*value), sizeof(double));
    }
    return bytes;
}

PictureFacts unpack(const QByteArray& bytes) {
    PictureFacts facts;
    qsizetype at = 0;
    // A single byte left over cannot start a field and is ignored. If a field comes twice, the
    // later one wins.
    while (at + 2 <= bytes.size()) {
        const char kind = bytes[at];
        const auto index = size_t(std::uint8_t(bytes[at + 1]));
        at += 2;
        if (kind == 't' && index < std::size(kTexts) && at + 2 <= bytes.size()) {
            std::uint16_t length = 0;
            std::memcpy(&length, bytes.constData() + at, sizeof length);
            at += 2;
            if (at + length > bytes.size()) break;
            facts.*kTexts[index] = plainText(QString::fromUtf8(bytes.constData() + at, length),
                                             limitOf(kTexts[index]));
            at += length;
        } else if (kind == 'n' && index < std::size(kNumbers) &&
                   at + qsizetype(sizeof(double)) <= bytes.size()) {
            double value = 0;
            // Copied rather than cast, since a double can start at any offset here.
            std::memcpy(&value, bytes.constData() + at, sizeof value);
            at += sizeof value;
            // An infinite or NaN value is skipped, but at has already moved past it, so the fields
            // behind it are still read.
            if (std::isfinite(value)) facts.*kNumbers[index] = value;
        } else {
            // Without a known kind and number the field's length is unknown too, so nothing after
            // it can be found; what was read so far is kept.
            break;
        }
    }
    return facts;
}

std::optional<qint64> takenSeconds(const QString& dateTaken) {
    const QDateTime when = QDateTime::fromString(dateTaken, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!when.isValid()) return std::nullopt;
    // The date and time are relabelled as UTC, not converted: "1970:01:02 00:00:00" gives 86400.
    // An EXIF date of all zeros has no valid month and gives none above.
    return QDateTime(when.date(), when.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

}  // namespace quorvane::pictures
