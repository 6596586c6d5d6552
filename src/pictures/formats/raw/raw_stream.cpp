/*
 * Serves byte, line and block reads from a device through one buffered window of the file. Reads
 * and seeks move position_; the device itself is moved only when the window is refilled or a large
 * read bypasses it. A seek leaves the window in place, so going back within it costs no device
 * access. Reads that come up short set pastEnd_.
 */
#include "pictures/formats/raw/raw_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quorvane::pictures::raw {

namespace {

constexpr INT64 kBufferBytes = 64 * 1024;

}  // namespace

RawStream::RawStream(QIODevice& device)
    : device_(device), size_(std::max<qint64>(0, device.size())) {}

bool RawStream::fill() {
    if (position_ >= size_) return false;
    buffer_.resize(size_t(std::min(kBufferBytes, size_ - position_)));
    if (!device_.seek(position_)) {
        // The resize above has already disturbed the old contents, so they must not be served as
        // bytes of the file.
        buffer_.clear();
        return false;
    }
    const qint64 got = device_.read(buffer_.data(), qint64(buffer_.size()));
    buffer_.resize(size_t(std::max<qint64>(0, got)));
    bufferStart_ = position_;
    return !buffer_.empty();
}

int RawStream::read(void* data, size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    const INT64 wanted = INT64(size) * INT64(count);
    auto* out = static_cast<char*>(data);
    INT64 done = 0;
    while (done < wanted) {
        const INT64 inBuffer = bufferStart_ + INT64(buffer_.size()) - position_;
        // After a seek to before the buffer, inBuffer is still positive, so the first test is what
        // keeps the copy from starting at a negative index.
        if (position_ >= bufferStart_ && inBuffer > 0) {
            const INT64 n = std::min(inBuffer, wanted - done);
            std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), size_t(n));
            done += n;
            position_ += n;
        } else if (wanted - done >= kBufferBytes) {  // a large read goes straight to the file
            if (position_ >= size_ || !device_.seek(position_)) break;
            const qint64 got = device_.read(out + done, wanted - done);
            if (got <= 0) break;
            done += got;
            position_ += got;
        } else if (!fill()) {
            break;
        }
    }
    if (done < wanted) pastEnd_ = true;
    // Counts whole items, as fread does: with 38 bytes left, ten items of 4 return 9, though
    // position_ has moved by all 38.
    return int(done / INT64(size));
}

int RawStream::seek(INT64 offset, int whence) {
    INT64 to = offset;
    if (whence == SEEK_CUR) to = position_ + offset;
    if (whence == SEEK_END) to = size_ + offset;
    if (to < 0) return -1;
    // Like a file, a stream may stand past its end; reading there gives nothing.
    position_ = to;
    return 0;
}

int RawStream::get_char() {
    if (position_ < bufferStart_ || position_ >= bufferStart_ + INT64(buffer_.size())) {
        if (!fill()) {
            pastEnd_ = true;
            return EOF;
        }
    }
    // Unsigned, so that a byte of 0xFF comes out as 255 and not as EOF.
    return static_cast<unsigned char>(buffer_[size_t(position_++ - bufferStart_)]);
}

char* RawStream::gets(char* text, int size) {
    if (size <= 0) return nullptr;
    int n = 0;
    while (n < size - 1) {
        const int c = get_char();
        if (c == EOF) break;
        text[n++] = char(c);
        if (c == '\n') break;
    }
    text[n] = '\0';
    return n > 0 ? text : nullptr;
}

// LibRaw reads numbers written as text in a few formats this way: "%d" and "%f" alone.
int RawStream::scanf_one(const char* format, void* value) {
    char text[32];
    int n = 0;
    int c = get_char();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = get_char();
    // Takes at most 31 characters, leaving room for the terminator; the character that follows the
    // token is consumed too.
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0' &&
           n < int(sizeof text) - 1) {
        text[n++] = char(c);
        c = get_char();
    }
    text[n] = '\0';
    if (n == 0) return EOF;
    return std::sscanf(text, format, value);
}

}  // namespace quorvane::pictures::raw
