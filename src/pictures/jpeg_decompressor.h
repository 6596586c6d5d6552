#pragma once
// A libjpeg decompressor reading from a device, whose errors jump back to the caller instead of
// ending the program. Everything it owns lives in it, so a jump back from an error leaves nothing
// behind that needs a destructor: each call into libjpeg sits in a small function with its own
// setjmp, and keeps no C++ object with a destructor between them.

#include <QIODevice>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>  // NOLINT(llvm-include-order)

namespace quorvane::pictures {

// libjpeg reads through this source from the device, a block at a time.
struct DeviceSource {
    jpeg_source_mgr manager{};
    QIODevice* device = nullptr;
    std::array<JOCTET, 16384> buffer{};
};

struct JpegErrorManager {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    // The coded data ended (the file, or at a marker) before libjpeg had what it needed: it fills
    // in the rest of the picture.
    bool dataEnded = false;
};

struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrorManager error;
    DeviceSource source;

    explicit Decompressor(QIODevice& device);
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

}  // namespace quorvane::pictures
