#include "pictures/formats/png/png_texts.h"

#include <zlib.h>

namespace quorvane::pictures {

namespace {

constexpr int kMaxChunks = 4096;  // chunks looked at before giving up

// `compressed` inflated, or null when it is not a whole zlib stream or inflates past maxBytes.
QByteArray inflated(QByteArrayView compressed, qsizetype maxBytes) {
    QByteArray out(maxBytes + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const qsizetype size = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || size > maxBytes) return {};
    out.truncate(size);
    QByteArray text("");  // empty, not null, for an empty text
    return text.append(out);
}

QByteArray whole(QByteArrayView text, qsizetype maxBytes) {
    if (text.size() > maxBytes) return {};
    QByteArray found("");
    return found.append(text);
}

// The text of a tEXt, zTXt or iTXt chunk's data after its keyword's NUL; null when malformed.
QByteArray textOf(QByteArrayView type, QByteArrayView rest, qsizetype maxBytes) {
    if (type == "tEXt") return whole(rest, maxBytes);
    if (type == "zTXt") {  // compression method 0, then the zlib stream
        if (rest.isEmpty() || rest[0] != 0) return {};
        return inflated(rest.sliced(1), maxBytes);
    }
    // iTXt: compressed or not, method, language tag, translated keyword, then the text.
    if (rest.size() < 2 || (rest[0] != 0 && rest[0] != 1) || rest[1] != 0) return {};
    const bool compressed = rest[0] == 1;
    QByteArrayView after = rest.sliced(2);
    for (int field = 0; field < 2; ++field) {
        const qsizetype nul = after.indexOf('\0');
        if (nul < 0) return {};
        after = after.sliced(nul + 1);
    }
    return compressed ? inflated(after, maxBytes) : whole(after, maxBytes);
}

}  // namespace

QByteArray pngText(QByteArrayView head, QByteArrayView keyword, qsizetype maxBytes) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (!head.startsWith(QByteArrayView(kSignature, 8))) return {};
    qsizetype at = 8;
    for (int chunk = 0; chunk < kMaxChunks && at + 12 <= head.size(); ++chunk) {
        const quint32 length = quint32(quint8(head[at])) << 24 |
                               quint32(quint8(head[at + 1])) << 16 |
                               quint32(quint8(head[at + 2])) << 8 | quint32(quint8(head[at + 3]));
        const QByteArrayView type = head.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND") return {};
        if (length > quint32(head.size() - at - 12)) return {};
        const QByteArrayView data = head.sliced(at + 8, length);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const qsizetype nul = data.indexOf('\0');
            if (nul >= 0 && data.first(nul) == keyword)
                return textOf(type, data.sliced(nul + 1), maxBytes);
        }
        at += 12 + qsizetype(length);
    }
    return {};
}

}  // namespace quorvane::pictures
