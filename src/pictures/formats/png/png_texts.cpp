#include "pictures/formats/png/png_texts.h"

namespace quorvane::pictures {

namespace {
constexpr int kMaxChunks = 4096;  // chunks looked at before giving up
}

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
        if (type == "tEXt") {
            const qsizetype nul = data.indexOf('\0');
            if (nul >= 0 && data.first(nul) == keyword) {
                const QByteArrayView text = data.sliced(nul + 1);
                if (text.size() > maxBytes) return {};
                QByteArray found("");  // empty, not null, for an empty text
                return found.append(text);
            }
        }
        at += 12 + qsizetype(length);
    }
    return {};
}

}  // namespace quorvane::pictures
