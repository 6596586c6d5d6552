#pragma once
// A libjpeg decompressor reading from a device, whose errors jump back to the caller instead of
// ending the program. Everything it owns lives in it, so a jump back from an error leaves nothing
// behind that needs a destructor: each call into libjpeg sits in a small function with its own
// setjmp, and keeps no C++ object with a destructor between them.

#include <QByteArray>
#include <QIODevice>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>  // NOLINT(llvm-include-order)

namespace quorvane::pictures {

// A part of what libjpeg reads: the file's bytes from `from` up to `to` (-1: its end), or, when
// `bytes` has any, those, or those `make` gives when the stream comes to them (made bytes are let
// go once read, so that a long stream of them never is in memory at once).
struct SourcePiece {
    qint64 from = 0, to = -1;
    QByteArray bytes;
    std::function<QByteArray()> make;
};

// libjpeg reads through this source from the device, a block at a time: the whole file, or the
// pieces one after the other.
struct DeviceSource {
    jpeg_source_mgr manager{};
    QIODevice* device = nullptr;
    std::vector<SourcePiece> pieces;
    std::size_t piece = 0;  // the one being read
    bool started = false;   // whether it was begun
    qint64 left = 0;        // of its bytes of the file, those not read yet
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

    explicit Decompressor(QIODevice& device, std::vector<SourcePiece> pieces = {});
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

}  // namespace quorvane::pictures
