// The camera RAW backend over any bytes (see backend_fuzz.h), with the look into a TIFF file's
// directories that decides whether it is RAW first.
#include <QCoreApplication>

#include "backend_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const quorvane::pictures::Backend& raw = quorvane::pictures::rawBackend();
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    raw.claims(buffer);
    // LibRaw works through the raw data a header claims, in time that follows its size.
    quorvane::pictures::fuzzBackend(raw, data, size, quorvane::pictures::kWholeFrameFuzzPixels);
    return 0;
}
