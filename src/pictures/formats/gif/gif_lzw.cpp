#include "pictures/formats/gif/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvane::pictures {

namespace {

// Copies `count` bytes eight at a time: it reads and writes up to 7 bytes beyond them. Strings
// are mostly a few bytes long; a call to memcpy for each made the whole GIF's decode about a
// fifth slower in the benchmark.
void copyByEights(std::uint8_t* to, const std::uint8_t* from, int count) {
    for (int i = 0; i < count; i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, from + i, 8);
        std::memcpy(to + i, &eight, 8);
    }
}

}  // namespace

GifLzw::GifLzw(int minimumCodeSize, NextBlock nextBlock)
    : nextBlock_(std::move(nextBlock)),
      minimumCodeSize_(minimumCodeSize),
      clear_(1 << minimumCodeSize),
      whole_(kWholeBytes + 8) {
    for (int c = 0; c < clear_; ++c) {
        suffix_[size_t(c)] = first_[size_t(c)] = whole_[size_t(c)] = std::uint8_t(c);
        length_[size_t(c)] = 1;
        wholeAt_[size_t(c)] = c;
    }
    reset();
}

void GifLzw::reset() {
    codeSize_ = minimumCodeSize_ + 1;
    next_ = clear_ + 2;  // after the clear and end codes
    previous_ = -1;
    wholeUsed_ = clear_;  // after the single bytes
}

int GifLzw::readCode() {
    while (bitCount_ < codeSize_) {
        if (at_ == blockEnd_) {
            if (ended_) return -1;
            const std::span<const std::uint8_t> block = nextBlock_();
            if (block.empty()) {
                ended_ = true;
                return -1;
            }
            at_ = block.data();
            blockEnd_ = at_ + block.size();
        }
        bits_ |= std::uint32_t(*at_++) << bitCount_;
        bitCount_ += 8;
    }
    const int code = int(bits_ & ((1u << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return code;
}

bool GifLzw::readLine(std::uint8_t* line, int width) {
    int done = std::min(pendingSize_ - pendingAt_, width);
    std::memcpy(line, pending_.data() + pendingAt_, size_t(done));
    pendingAt_ += done;
    while (done < width) {
        const int code = readCode();
        if (code < 0 || code == clear_ + 1) return false;
        if (code == clear_) {
            reset();
            continue;
        }
        // A code may name the entry it is about to make: the previous string and its own first
        // byte. A code beyond that is not valid, nor any other code before a string was read.
        if (code > next_ || (code == next_ && previous_ < 0)) return false;
        if (previous_ >= 0 && next_ < kMaxCodes) {
            const auto entry = size_t(next_), before = size_t(previous_);
            prefix_[entry] = std::uint16_t(previous_);
            suffix_[entry] = code < next_ ? first_[size_t(code)] : first_[before];
            first_[entry] = first_[before];
            length_[entry] = std::uint16_t(length_[before] + 1);
            // Kept whole where its prefix is and there is room: the prefix and the one byte.
            wholeAt_[entry] = -1;
            if (wholeAt_[before] >= 0 && wholeUsed_ + length_[entry] <= kWholeBytes) {
                // The bytes beyond the prefix that the copy reads and writes are the next
                // entries' room; the suffix overwrites the first of them.
                std::uint8_t* to = whole_.data() + wholeUsed_;
                copyByEights(to, whole_.data() + wholeAt_[before], length_[before]);
                to[length_[before]] = suffix_[entry];
                wholeAt_[entry] = wholeUsed_;
                wholeUsed_ += length_[entry];
            }
            ++next_;
            if (next_ == 1 << codeSize_ && codeSize_ < 12) ++codeSize_;
        }
        previous_ = code;

        // The string, into the line where it fits. Kept whole, with the line's room for the copy's
        // 7 bytes beyond it: one copy. Otherwise from its end back to a prefix kept whole, then
        // that prefix.
        const int length = length_[size_t(code)];
        const bool fits = length <= width - done;
        std::uint8_t* target = fits ? line + done : pending_.data();
        size_t c = size_t(code);
        if (wholeAt_[c] >= 0 && length + 7 <= width - done) {
            copyByEights(target, whole_.data() + wholeAt_[c], length);
        } else {
            int end = length;
            while (wholeAt_[c] < 0) {
                target[--end] = suffix_[c];
                c = prefix_[c];
            }
            std::memcpy(target, whole_.data() + wholeAt_[c], size_t(end));
        }
        if (fits) {
            done += length;
        } else {
            pendingAt_ = width - done;
            pendingSize_ = length;
            std::memcpy(line + done, pending_.data(), size_t(pendingAt_));
            done = width;
        }
    }
    return true;
}

}  // namespace quorvane::pictures
