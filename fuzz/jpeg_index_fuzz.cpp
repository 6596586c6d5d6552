// The JPEG row index over any bytes: its layout and the following of the coded data never crash
// or read out of bounds, and a part decoded from the index (whole rows, or its own columns) has
// the very pixels, or the same error, of the decode from the top.
#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pictures/core/backends.h"
#include "pictures/formats/jpeg/jpeg_index_cache.h"
#include "pictures/formats/jpeg/jpeg_row_index.h"
#include "pictures/formats/jpeg/jpeg_scan_layout.h"
#include "platform/errors.h"

using namespace quorvane;
using namespace quorvane::pictures;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "jpeg index fuzz: %s\n", what);
    std::abort();
}

struct Outcome {
    QImage image;
    int error = 0;
};

Outcome decoded(QBuffer& buffer, const Header& header, QRect clip, bool fromIndex) {
    jpeg_index_cache::setUsed(fromIndex);
    Outcome outcome;
    try {
        buffer.seek(0);
        outcome.image = jpegBackend().decode(buffer, header, clip, clip.size());
    } catch (const VbError& error) {
        outcome.error = error.number();
    }
    jpeg_index_cache::setUsed(true);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<JpegScanLayout> layout = readScanLayout(buffer);
    // Time follows the size a header claims; the index's own bounds do not depend on it.
    if (!layout || qint64(layout->width) * layout->height > qint64(2048) * 2048) return 0;
    if (std::unique_ptr<JpegRowIndex> index = JpegRowIndex::make(*layout)) {
        index->entry(buffer, layout->mcuRows - 1);
        if (index->columnStep() > 0) index->spans(buffer, 0, layout->mcuRows - 1, 0, 1);
    }

    Header header;
    try {
        buffer.seek(0);
        header = jpegBackend().readHeader(buffer);
    } catch (const VbError&) {
        return 0;
    }
    if (header.stored != QSize(layout->width, layout->height)) return 0;
    const QSize s = header.stored;
    const QRect parts[] = {
        {s.width() / 2, s.height() / 2, s.width() - s.width() / 2, s.height() - s.height() / 2},
        {s.width() / 3, s.height() / 4, std::max(1, s.width() / 5), std::max(1, s.height() / 2)},
    };
    for (const QRect part : parts) {
        const Outcome fromTop = decoded(buffer, header, part, false);
        const Outcome fromIndex = decoded(buffer, header, part, true);
        check(fromTop.error == fromIndex.error, "another outcome from the index");
        check(fromTop.image == fromIndex.image, "other pixels from the index");
    }
    return 0;
}
