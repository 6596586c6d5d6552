#pragma once
// The LZW-compressed pixels of a GIF frame, decoded a line at a time. Each code's string is
// written once, straight into the line. The table keeps most strings whole, one after another
// in a buffer of bytes, so that a string is one copy; a string that did not fit there is laid
// down from its end while its chain of prefixes is walked, up to a prefix kept whole.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorvane::pictures {

class GifLzw {
public:
    // The next sub-block of the compressed data; empty at its end.
    using NextBlock = std::function<std::span<const std::uint8_t>()>;

    // `minimumCodeSize` is the frame's first byte of image data, 1 to 8.
    GifLzw(int minimumCodeSize, NextBlock nextBlock);

    // The next `width` palette indices. False when the data ends, or is not valid LZW, before
    // the line is complete.
    bool readLine(std::uint8_t* line, int width);

private:
    static constexpr int kMaxCodes = 4096;  // codes are at most 12 bits
    // Room for the strings kept whole: a full table of strings 16 bytes long on average. Runs of
    // one colour, whose strings grow by a byte at each code, would otherwise take up to 8 MB.
    static constexpr int kWholeBytes = 1 << 16;

    void reset();
    int readCode();  // -1 at the end of the data

    NextBlock nextBlock_;
    const std::uint8_t* at_ = nullptr;
    const std::uint8_t* blockEnd_ = nullptr;
    bool ended_ = false;
    std::uint32_t bits_ = 0;  // read but not yet used, lowest first
    int bitCount_ = 0;

    const int minimumCodeSize_, clear_;
    int codeSize_ = 0, next_ = 0, previous_ = -1;
    // Code c stands for the string of prefix_[c] followed by suffix_[c]; it is length_[c] long
    // and starts with first_[c].
    std::array<std::uint16_t, kMaxCodes> prefix_{}, length_{};
    std::array<std::uint8_t, kMaxCodes> suffix_{}, first_{};
    // Where code c's string is kept whole in whole_, or -1. The single bytes always are.
    std::array<std::int32_t, kMaxCodes> wholeAt_{};
    std::vector<std::uint8_t> whole_;
    int wholeUsed_ = 0;

    // A string longer than what was left of its line: its end goes into the next line.
    std::array<std::uint8_t, kMaxCodes> pending_{};
    int pendingAt_ = 0, pendingSize_ = 0;
};

}  // namespace quorvane::pictures
