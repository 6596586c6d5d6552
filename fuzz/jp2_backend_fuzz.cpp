// The JPEG 2000 backend over any bytes (see backend_fuzz.h). Headers whose working memory the
// loader refuses are left out, as the loader never decodes them.
#include <QBuffer>
#include <QCoreApplication>

#include "backend_fuzz.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"

namespace {

bool withinWorkingMemory(const uint8_t* data, size_t size) {
    const auto& backend = quorvane::pictures::jp2Backend();
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    try {
        const quorvane::pictures::Header header = backend.readHeader(buffer);
        buffer.seek(0);
        return backend.workingBytes(buffer, header) <= quorvane::limits::kMaxWorkingBytes;
    } catch (const quorvane::VbError&) {
        return true;  // fuzzBackend() sees the same refusal
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!withinWorkingMemory(data, size)) return 0;
    quorvane::pictures::fuzzBackend(quorvane::pictures::jp2Backend(), data, size,
                                    quorvane::pictures::kWholeFrameFuzzPixels);
    return 0;
}
