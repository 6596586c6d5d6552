// The OpenEXR backend over any bytes (see backend_fuzz.h). A small file can point every line's
// offset at the same chunk, so that decoding takes time that follows the size its header
// claims: its pictures are fuzzed up to 4096 x 4096, as the whole-frame decoders' are.
#include <QCoreApplication>

#include "backend_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    quorvane::pictures::exrBackend().prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorvane::pictures::fuzzBackend(quorvane::pictures::exrBackend(), data, size,
                                    quorvane::pictures::kWholeFrameFuzzPixels);
    return 0;
}
