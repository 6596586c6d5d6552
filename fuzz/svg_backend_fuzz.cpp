// The SVG backend over any bytes (see backend_fuzz.h), and besides a small part of the drawing
// zoomed to 800 %, as the zoom asks a scalable picture for it.
#include <QBuffer>
#include <QCoreApplication>

#include "backend_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    const pictures::Backend& backend = pictures::svgBackend();
    pictures::fuzzBackend(backend, data, size);
    QBuffer buffer;
    buffer.setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    try {
        const pictures::Header header = backend.readHeader(buffer);
        if (!header.scalable) std::abort();
        const QRect clip = QRect(header.stored.width() / 2, header.stored.height() / 2, 40, 30) &
                           QRect(QPoint(), header.stored);
        if (clip.isEmpty()) return 0;
        buffer.seek(0);
        const QImage image = backend.decode(buffer, header, clip, clip.size() * 8);
        pictures::fuzzCheck(image.size() == clip.size() * 8, "zoomed pixels of another size");
    } catch (const VbError& error) {
        pictures::fuzzCheck(error.number() == err::kInvalidPicture, "a failure other than 481");
    }
    return 0;
}
