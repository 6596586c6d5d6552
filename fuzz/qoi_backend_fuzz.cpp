// The QOI backend over any bytes (see backend_fuzz.h). qoi.h decodes the whole frame a header
// claims, repeating the last pixel where the file's data ends: its pictures are fuzzed up to
// 4096 x 4096, as the other whole-frame decoders' are.
#include <QCoreApplication>

#include "backend_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorvane::pictures::fuzzBackend(quorvane::pictures::qoiBackend(), data, size,
                                    quorvane::pictures::kWholeFrameFuzzPixels);
    return 0;
}
