#pragma once
// The LZW-compressed pixels of a GIF frame, decoded a line at a time. Each code's string is
// written once, straight into the line: the table keeps every code's length, so the string is
// laid down from its end while its chain of prefixes is walked.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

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

    // A string longer than what was left of its line: its end goes into the next line.
    std::array<std::uint8_t, kMaxCodes> pending_{};
    int pendingAt_ = 0, pendingSize_ = 0;
};

}  // namespace quorvane::pictures
