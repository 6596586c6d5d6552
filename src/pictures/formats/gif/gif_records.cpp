/*
 * Walks a GIF's records forward from the device's current position. The constructor takes the
 * header, screen and global palette; each nextImage() then passes over extensions to an image
 * descriptor and leaves the device at that image's data, which nextBlock() hands out. inImage_
 * tells whether such data may still be unread, so that a caller may stop anywhere in it and ask
 * for the next image.
 */
#include "pictures/formats/gif/gif_records.h"

#include <cstring>

#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// Low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
int word(const std::uint8_t* at) { return at[0] | (at[1] << 8); }

}  // namespace

GifRecords::GifRecords(QIODevice& device) : device_(device) {
    std::uint8_t head[13];
    if (!readBytes(head, 13) ||
        (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0))
        raise(err::kInvalidPicture, "Invalid GIF picture");
    screen_ = QSize(word(head + 6), word(head + 8));
    globalPalette_.fill(qRgb(0, 0, 0));
    // The low three bits give the table's size: 0 means 2 colours, 7 means 256, so the count
    // cannot exceed the palette.
    if (head[10] & 0x80) readColours(globalPalette_, 2 << (head[10] & 7));
}

bool GifRecords::readBytes(void* to, qint64 size) {
    return device_.read(static_cast<char*>(to), size) == size;
}

void GifRecords::readColours(std::array<QRgb, 256>& palette, int count) {
    std::array<std::uint8_t, 768> rgb{};
    // A table cut short leaves the palette as the caller filled it, black.
    if (!readBytes(rgb.data(), 3 * count)) return;
    for (size_t i = 0; i < size_t(count); ++i)
        palette[i] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

std::span<const std::uint8_t> GifRecords::nextBlock() {
    std::uint8_t size = 0;
    if (!inImage_ || !readBytes(&size, 1) || size == 0 || !readBytes(block_.data(), size)) {
        inImage_ = false;
        return {};
    }
    // The span points into block_, so it holds only until the next block or record is read.
    return {block_.data(), size};
}

bool GifRecords::skipBlocks() {
    std::uint8_t size = 0;
    while (readBytes(&size, 1)) {
        if (size == 0) return true;
        if (!readBytes(block_.data(), size)) return false;
    }
    return false;
}

// An extension after its introducer: a graphic control fills `control`, a loop extension sets
// the plays; every other one is skipped. False where the file breaks.
bool GifRecords::readExtension(GifImage& control) {
    std::uint8_t label = 0, size = 0;
    if (!readBytes(&label, 1) || !readBytes(&size, 1)) return false;
    // This zero already ended the extension; skipBlocks() here would take the next record's bytes
    // for sub-blocks.
    if (size == 0) return true;
    if (!readBytes(block_.data(), size)) return false;
    if (label == 0xF9 && size >= 4) {
        control.controlled = true;
        // For a packed byte of 9, 9 >> 2 is 2, Background, and bit 0 marks the transparent index
        // as present.
        const int disposal = (block_[0] >> 2) & 7;
        control.disposal = disposal == 2   ? GifDisposal::Background
                           : disposal == 3 ? GifDisposal::Previous
                                           : GifDisposal::Keep;
        control.delayHundredths = word(block_.data() + 1);
        control.transparentIndex = (block_[0] & 1) ? block_[3] : -1;
    } else if (label == 0xFF && size == 11 &&
               (std::memcmp(block_.data(), "NETSCAPE2.0", 11) == 0 ||
                std::memcmp(block_.data(), "ANIMEXTS1.0", 11) == 0)) {
        if (!readBytes(&size, 1)) return false;
        if (size == 0) return true;
        if (!readBytes(block_.data(), size)) return false;
        if (size >= 3 && block_[0] == 1 && !loopSeen_) {
            const int repeats = word(block_.data() + 1);
            // A stored 3 gives 4 plays; 0 stays 0, for ever. Later loop extensions are ignored.
            plays_ = repeats == 0 ? 0 : repeats + 1;
            loopSeen_ = true;
        }
    }
    return skipBlocks();
}

std::optional<GifImage> GifRecords::nextImage() {
    // nextBlock() takes whole sub-blocks, so the device stands at a size byte here and skipping
    // can start midway.
    if (inImage_ && !skipBlocks()) return std::nullopt;
    inImage_ = false;
    GifImage image;
    for (;;) {
        std::uint8_t type = 0;
        if (!readBytes(&type, 1)) return std::nullopt;
        if (type == 0x21) {
            if (!readExtension(image)) return std::nullopt;
            continue;
        }
        if (type != 0x2C) return std::nullopt;  // the trailer, or not a GIF any more
        std::uint8_t desc[9];
        if (!readBytes(desc, 9)) return std::nullopt;
        image.rect = QRect(word(desc), word(desc + 2), word(desc + 4), word(desc + 6));
        image.interlaced = desc[8] & 0x40;
        image.palette = globalPalette_;
        if (desc[8] & 0x80) {
            image.palette.fill(qRgb(0, 0, 0));
            readColours(image.palette, 2 << (desc[8] & 7));
        }
        // Done on the image's own copy, so the global palette keeps this colour for later images.
        if (image.transparentIndex >= 0) image.palette[size_t(image.transparentIndex)] = 0;
        std::uint8_t codeSize = 0;
        if (!readBytes(&codeSize, 1)) return std::nullopt;
        image.codeSize = codeSize;
        inImage_ = true;
        return image;
    }
}

}  // namespace quorvane::pictures
