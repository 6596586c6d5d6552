// PNG checkpoints over any bytes: a region decoded from the top learns checkpoints, and regions
// further down resumed from them must give exactly the pixels a decode from the top gives, or
// fall back to it. Never a crash, never another pixel.
#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pictures/core/backends.h"
#include "pictures/formats/png/png_resumed.h"
#include "platform/errors.h"

using namespace quorvane::pictures;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "png resumed fuzz: %s\n", what);
    std::abort();
}

// The region as today's decode from the top gives it; nothing for a VbError.
std::optional<QImage> fromTop(QBuffer& buffer, const Header& header, QRect clip, QSize out) {
    try {
        buffer.seek(0);
        return pngBackend().decode(buffer, header, clip, out);
    } catch (const quorvane::VbError&) {
        return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Header header;
    try {
        header = pngBackend().readHeader(buffer);
    } catch (const quorvane::VbError&) {
        return 0;
    }
    const QSize stored = header.stored;
    // Time follows the claimed size whatever the file holds.
    if (stored.isEmpty() || qint64(stored.width()) * stored.height() > qint64(2048) * 2048)
        return 0;
    PngIndex index(2);
    const int w = stored.width(), h = stored.height();
    const QRect regions[] = {
        QRect(w / 3, h / 2, w - w / 3, h - h / 2),
        QRect(0, h * 3 / 4, w, h - h * 3 / 4),
        QRect(w / 5, h / 3, (w + 1) / 2, (h + 2) / 3),
    };
    for (const QRect& clip : regions) {
        if (clip.isEmpty() || clip.y() == 0) continue;
        const QSize out((clip.width() + 1) / 2, (clip.height() + 2) / 3);
        std::optional<QImage> resumed;
        try {
            resumed = decodeFromCheckpoint(buffer, stored, clip, out, index);
        } catch (const quorvane::VbError&) {
            check(false, "a checkpoint decode threw instead of falling back");
        }
        if (!resumed) continue;
        const std::optional<QImage> top = fromTop(buffer, header, clip, out);
        check(top && *top == *resumed, "a resumed region differs from the decode from the top");
    }
    return 0;
}
