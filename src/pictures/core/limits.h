#pragma once
// The limits every decoder keeps, whatever its format. A header may claim any size: a side
// longer than kMaxSide (the longest that JPEG and GIF can store) is refused. Formats whose rows
// stream through the downscaler (JPEG, PNG, TIFF, BMP, GIF) take memory for what they deliver,
// whatever the picture's size: they are limited by that side and by the decoding worker's
// processor time alone. Decoders that hold the whole frame (HEIC, AVIF, JPEG XL, and Qt's other
// readers) refuse more pixels than kMaxPixels: no camera or screen needs them, and a
// decompression bomb would take gigabytes.

#include <QtGlobal>
#include <algorithm>
#include <atomic>

namespace quorvane::limits {

constexpr qint64 kMaxPixels = qint64(1) << 28;  // 268 megapixels, 16384 x 16384
constexpr int kMaxSide = 65535;
// The most memory a decoder may take for the image it decodes (Qt's own default): the output
// of a streamed format, the whole image of the others, which bounds those to about 32
// megapixels. A region delivered at 100 % may have up to 32 megapixels.
constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;

// The most working memory a decoder may take beyond that image (Backend::workingBytes). A
// progressive JPEG keeps all its DCT coefficients, 2 bytes per sample at any decoded size: 72 MB
// for a 24-megapixel photo, while a small file can claim 16000 x 16000 and make libjpeg take
// 800 MB.
constexpr qint64 kMaxWorkingBytes = qint64(512) << 20;

// A decoder that cannot stream (lossless WebP, whose library holds the whole picture at 4 bytes a
// pixel, and HEIC, AVIF and JPEG XL) takes memory for the whole frame whatever size is shown. In
// a decoding worker that memory follows the machine: the window process reads how much is
// available when it starts the worker and gives it wholeFrameCap of that, 80 %, at most 20 GiB
// (what a photo or a scan needs, and no more than a desktop should give one picture), and never
// less than kMaxDecodedBytes, the cap such a decoder had before it followed the machine.
constexpr qint64 kMaxWholeFrameBytes = qint64(20) << 30;
constexpr qint64 wholeFrameCap(qint64 availableBytes) {
    return std::clamp(availableBytes / 5 * 4, kMaxDecodedBytes, kMaxWholeFrameBytes);
}

// The memory a whole-frame decoder may take for its frame in this process: a header that claims
// more is refused before anything is allocated. kMaxDecodedBytes unless set: in the window
// process, and in the fuzz targets, which run the backends in their own small limits. A decoding
// worker sets it for each decode to the cap its address space was raised by.
inline std::atomic<qint64>& wholeFrameBytesSetting() {
    static std::atomic<qint64> bytes = kMaxDecodedBytes;
    return bytes;
}
inline qint64 wholeFrameBytes() { return wholeFrameBytesSetting().load(); }
inline void setWholeFrameBytes(qint64 bytes) { wholeFrameBytesSetting() = bytes; }

}  // namespace quorvane::limits
