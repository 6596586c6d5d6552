// The QOI backend over any bytes (see backend_fuzz.h).
#include <QCoreApplication>

#include "backend_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorvane::pictures::fuzzBackend(quorvane::pictures::qoiBackend(), data, size);
    return 0;
}
