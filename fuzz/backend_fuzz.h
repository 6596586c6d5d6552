#pragma once
// One backend over any bytes: the header and then the pixels, whole and fitted into the main
// window's box and a clip at its own size, as the loader asks for them. A picture or VbError 481,
// never a crash, and never more pixels than asked for. Headers beyond the loader's limits are
// left out, as the loader refuses them before decoding; so are those above `maxPixels`, for
// decoders whose time grows with the claimed size whatever the file holds.
#include <QBuffer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane::pictures {

inline void fuzzCheck(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "backend fuzz: %s\n", what);
    std::abort();
}

// For the HEIF, AVIF and JPEG XL targets. Those decoders work through the whole frame a header
// claims, in time and memory that follow its size, even when a few hundred bytes claim 200
// megapixels of flat colour. Under the sanitizers that takes longer than the fuzzer's timeout
// without any fault, so their pictures are fuzzed up to 4096 x 4096.
constexpr qint64 kWholeFrameFuzzPixels = qint64(4096) * 4096;

inline void fuzzBackend(const Backend& backend, const uint8_t* data, size_t size,
                        qint64 maxPixels = picture_loader::kMaxPixels) {
    // A worker gives a whole frame room that follows the machine; here the backends run within
    // the fuzzer's own memory limits, so a whole frame keeps the loader's limit.
    limits::setWholeFrameBytes(limits::kMaxDecodedBytes);
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        backend.recognises(QByteArrayView(bytes).first(std::min<qsizetype>(64, bytes.size())));
        const Header header = backend.readHeader(buffer);
        const QSize stored = header.stored;
        if (stored.isEmpty() || stored.width() > picture_loader::kMaxSide ||
            stored.height() > picture_loader::kMaxSide ||
            qint64(stored.width()) * stored.height() >
                std::min(maxPixels, picture_loader::kMaxPixels))
            return;
        const QRect whole(QPoint(), stored);
        const QSize fitted = stored.scaled(QSize(337, 233), Qt::KeepAspectRatio)
                                 .boundedTo(stored)
                                 .expandedTo(QSize(1, 1));
        // The part of the picture a 1920 x 1080 screen shows at its own size, from an odd corner.
        const QRect clip = QRect(stored.width() / 3, stored.height() / 5, 1920, 1080) & whole;
        const struct {
            QRect clip;
            QSize out;
        } asks[] = {{whole, fitted}, {clip, clip.size()}};
        for (const auto& ask : asks) {
            if (ask.clip.isEmpty()) continue;
            buffer.seek(0);
            const QImage image = backend.decode(buffer, header, ask.clip, ask.out);
            fuzzCheck(image.size() == ask.out, "pixels of another size than asked for");
            fuzzCheck(image.format() == QImage::Format_ARGB32_Premultiplied ||
                          image.format() == QImage::Format_RGB32,
                      "pixels in another format");
        }
    } catch (const VbError& error) {
        fuzzCheck(error.number() == err::kInvalidPicture, "a failure other than 481");
    }
}

}  // namespace quorvane::pictures
