// The JPEG XL backend over any bytes: a header and a picture at the shown size, or a failure
// (VbError 481), never a crash, and the loader's limits checked before decoding as the loader
// does (run with -rss_limit_mb and -malloc_limit_mb, as script/fuzz does).
#include <QBuffer>
#include <cstdio>
#include <cstdlib>

#include "pictures/jxl_backend.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "jxl_backend_fuzz: %s\n", what);
    std::abort();
}

bool withinLimits(QSize size) {
    return size.isValid() && !size.isEmpty() && size.width() <= picture_loader::kMaxSide &&
           size.height() <= picture_loader::kMaxSide &&
           qint64(size.width()) * size.height() <= picture_loader::kMaxPixels;
}

void decode(const pictures::Backend& backend, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const pictures::Header header = backend.readHeader(buffer);
    if (!withinLimits(header.stored)) return;
    // Fitted into the main window's image, or a clip of the picture at its own size.
    const QSize out = header.stored.scaled(QSize(337, 233), Qt::KeepAspectRatio)
                          .boundedTo(header.stored)
                          .expandedTo(QSize(1, 1));
    const QRect clip = bytes.size() % 2 ? QRect(QPoint(), header.stored)
                                        : QRect(QPoint(), header.stored.boundedTo(QSize(64, 48)));
    const QSize size = clip.size() == header.stored ? out : clip.size();
    buffer.seek(0);
    const QImage image = backend.decode(buffer, header, clip, size);
    check(image.size() == size, "the picture is not the size asked for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const pictures::Backend& backend = pictures::jxlBackend();
    static const bool prepared = (backend.prepare(), true);
    (void)prepared;
    try {
        decode(backend, bytes);
    } catch (const VbError& error) {
        check(error.number() == err::kInvalidPicture, "a failure other than 481");
    }
    return 0;
}
