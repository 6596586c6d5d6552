// The JPEG XL backend over any bytes (see backend_fuzz.h).
#include <QCoreApplication>

#include "backend_fuzz.h"
#include "pictures/jxl_backend.h"

// The frame is decoded whole, in time and memory that follow the size its header claims, even
// when a few hundred bytes claim 200 megapixels of flat colour. Under the sanitizers that takes
// longer than the fuzzer's timeout without any fault, so pictures are fuzzed up to 4096 x 4096.
constexpr qint64 kMaxFuzzedPixels = qint64(4096) * 4096;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = (quorvane::pictures::jxlBackend().prepare(), true);
    (void)prepared;
    quorvane::pictures::fuzzBackend(quorvane::pictures::jxlBackend(), data, size, kMaxFuzzedPixels);
    return 0;
}
