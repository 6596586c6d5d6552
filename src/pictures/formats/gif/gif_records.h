#pragma once
// A GIF's records read one after another for playing it: the logical screen, the loop count,
// and each image with the graphic control that precedes it. The pixels of an image are handed
// out as its data sub-blocks, for GifLzw. Nothing is kept of the images already read, so a GIF
// of any number of frames is read in the same memory.

#include <QIODevice>
#include <QRect>
#include <QRgb>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace quorvane::pictures {

// What to do with a frame's rectangle before the next frame is drawn.
enum class GifDisposal { Keep, Background, Previous };

struct GifImage {
    QRect rect;
    bool interlaced = false;
    int codeSize = 0;         // the LZW minimum code size
    bool controlled = false;  // a graphic control of its own precedes it
    int delayHundredths = 0;  // from that graphic control
    GifDisposal disposal = GifDisposal::Keep;
    std::array<QRgb, 256> palette{};  // premultiplied; the transparent index is 0
    int transparentIndex = -1;
};

class GifRecords {
public:
    // Reads the header and the logical screen; throws VbError 481 when the device holds no GIF.
    explicit GifRecords(QIODevice& device);

    QSize screen() const { return screen_; }
    // How many times the frames play: 0 for ever. A GIF without a loop extension loops for
    // ever, as picture viewers play it; one whose extension repeats it N times plays N + 1
    // times, as browsers play it.
    int plays() const { return plays_; }

    // Reads on to the next image's descriptor; none at the trailer or where the file ends or
    // breaks. Any data of the image before that was not read is skipped.
    std::optional<GifImage> nextImage();
    // The next data sub-block of the current image; empty at its end.
    std::span<const std::uint8_t> nextBlock();

private:
    bool readBytes(void* to, qint64 size);
    bool skipBlocks();
    bool readExtension(GifImage& control);
    void readColours(std::array<QRgb, 256>& palette, int count);

    QIODevice& device_;
    QSize screen_;
    int plays_ = 0;
    bool loopSeen_ = false;
    std::array<QRgb, 256> globalPalette_{};
    bool inImage_ = false;
    std::array<std::uint8_t, 255> block_{};
};

}  // namespace quorvane::pictures
