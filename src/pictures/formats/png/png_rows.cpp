/*
 * Turns the compressed image data of a plain PNG into unfiltered rows and keeps points from which
 * a later pass can resume. The layout read from the first chunks sizes the buffers and spaces the
 * checkpoints. Each call for a row inflates until a filtered row is full, fetching compressed
 * bytes across IDAT boundaries as needed, and undoes the filter against the row before.
 * Checkpoints taken on the way wait in a pending list and enter the index at the end of their IDAT
 * chunk, after its checksum test. A pass that stops early must therefore be finished, or those of
 * its last chunk are lost.
 */
#include "pictures/formats/png/png_rows.h"

#include <algorithm>
#include <cstring>

#include "pictures/core/limits.h"

namespace quorvane::pictures {

namespace {

constexpr size_t kInputBytes = size_t(64) << 10;
// Deflate refers back at most 32 KB, so a dictionary of this size is enough to resume from.
constexpr size_t kWindowBytes = size_t(32) << 10;
// The chunks between IHDR and the image data are handed on as they are: a file whose header
// chunks take more than this is decoded from the top.
constexpr qint64 kMaxHeadBytes = qint64(16) << 20;
// Bounds the seeks as well as the bytes: empty chunks take 12 bytes each, so the byte limit alone
// would let through over a million of them.
constexpr int kMaxHeadChunks = 4096;
constexpr quint32 kMaxChunkLength = 0x7fffffffu;

// Each byte is widened before its shift, since a first byte of 128 or more shifted by 24 would not
// fit a signed int.
quint32 bigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool readExactly(QIODevice& device, void* data, qint64 length) {
    return device.read(static_cast<char*>(data), length) == length;
}

// The channels of a colour type at a bit depth; 0 for a combination PNG does not allow.
int channels(int colourType, int bitDepth) {
    const bool eightOrSixteen = bitDepth == 8 || bitDepth == 16;
    // A palette picture (type 3) stores one index per pixel, hence one channel and no 16-bit
    // depth. Type 2 at depth 4 gives 0, for instance, and readPngLayout then refuses the file.
    switch (colourType) {
        case 0:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || eightOrSixteen ? 1 : 0;
        case 2:
            return eightOrSixteen ? 3 : 0;
        case 3:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ? 1 : 0;
        case 4:
            return eightOrSixteen ? 2 : 0;
        case 6:
            return eightOrSixteen ? 4 : 0;
        default:
            return 0;
    }
}

// a is the byte to the left, b the one above, c the one above left. Ties go to a, then b, as PNG
// requires: for a=8, b=11, c=10, p is 9, the distances are 1, 2 and 1, and a is taken. Encoder and
// decoder must agree on this or the rest of the row goes wrong.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the filter of `row` (its filter type first, then n bytes) against `above`, the row
// before unfiltered (laid out the same way). False for a filter type PNG does not have.
bool unfilter(uchar* row, const uchar* above, size_t n, size_t bpp) {
    // Both pointers skip the filter type. The loops run left to right in place, so x[i - bpp] is
    // already unfiltered when it is used.
    uchar* x = row + 1;
    const uchar* b = above + 1;
    switch (row[0]) {
        case 0:
            return true;
        case 1:
            for (size_t i = bpp; i < n; ++i) x[i] = uchar(x[i] + x[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < n; ++i) x[i] = uchar(x[i] + b[i]);
            return true;
        case 3:
            for (size_t i = 0; i < std::min(bpp, n); ++i) x[i] = uchar(x[i] + (b[i] >> 1));
            // The sum is an int and keeps its ninth bit: 200 and 100 average to 150, where a sum
            // cut to a byte would give 22.
            for (size_t i = bpp; i < n; ++i) x[i] = uchar(x[i] + ((x[i - bpp] + b[i]) >> 1));
            return true;
        case 4:
            // The first pixel has nothing to its left, and with a and c both 0 the predictor comes
            // out as b.
            for (size_t i = 0; i < std::min(bpp, n); ++i) x[i] = uchar(x[i] + b[i]);
            for (size_t i = bpp; i < n; ++i)
                x[i] = uchar(x[i] + paeth(x[i - bpp], b[i], b[i - bpp]));
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<PngLayout> readPngLayout(QIODevice& device) {
    // The signature (8 bytes) and the whole IHDR chunk: length, type, 13 bytes of data and
    // checksum (25).
    uchar head[33];
    if (!device.seek(0) || !readExactly(device, head, sizeof head)) return {};
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || bigEndian32(head + 8) != 13 ||
        std::memcmp(head + 12, "IHDR", 4) != 0 ||
        crc32(crc32(0, nullptr, 0), head + 12, 17) != bigEndian32(head + 29))
        return {};
    const uchar* ihdr = head + 16;
    PngLayout layout;
    layout.width = bigEndian32(ihdr);
    layout.height = bigEndian32(ihdr + 4);
    layout.bitDepth = ihdr[8];
    layout.colourType = ihdr[9];
    const int count = channels(layout.colourType, layout.bitDepth);
    // Compression, filter method and interlacing: only the plain kind resumes.
    if (count == 0 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0) return {};
    if (layout.width == 0 || layout.height == 0 || layout.width > quint32(limits::kMaxSide) ||
        layout.height > quint32(limits::kMaxSide))
        return {};
    const size_t bitsPerPixel = size_t(count) * size_t(layout.bitDepth);
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    layout.rowBytes = (size_t(layout.width) * bitsPerPixel + 7) / 8;
    layout.pixelBytes = int(std::max<size_t>(1, bitsPerPixel / 8));
    layout.headStart = sizeof head;

    qint64 position = layout.headStart;
    for (int chunk = 0; chunk < kMaxHeadChunks; ++chunk) {
        uchar start[8];
        if (position + 8 > device.size() || !device.seek(position) ||
            !readExactly(device, start, sizeof start))
            return {};
        const quint32 length = bigEndian32(start);
        if (length > kMaxChunkLength) return {};
        // firstIdat points at the chunk's length field, not at its data; the PngRows constructor
        // reads the 8 bytes of length and type from there.
        if (std::memcmp(start + 4, "IDAT", 4) == 0) {
            layout.firstIdat = position;
            return layout;
        }
        // An animation, or no image data at all.
        if (std::memcmp(start + 4, "acTL", 4) == 0 || std::memcmp(start + 4, "IEND", 4) == 0)
            return {};
        // The length counts the data only; length field, type and checksum add 12 bytes.
        position += 12 + qint64(length);
        if (position - layout.headStart > kMaxHeadBytes) return {};
    }
    return {};
}

size_t PngCheckpoint::bytes() const {
    return sizeof(PngCheckpoint) + previous.capacity() + partial.capacity() + window.capacity();
}

// Reckons with the largest checkpoint, a full window and two full rows, and rounds the spacing up
// so the count is not exceeded. With rowBytes 30000 one takes about 93 KB, 11 fit in kIndexBytes,
// and a picture of 10000 rows gets one every 910 rows.
qint64 PngIndex::spacing(const PngLayout& layout) const {
    if (spacing_ > 0) return spacing_;
    const size_t perCheckpoint = sizeof(PngCheckpoint) + kWindowBytes + 2 * (layout.rowBytes + 1);
    const qint64 count = std::max<qint64>(1, qint64(kIndexBytes / perCheckpoint));
    return std::max<qint64>(1, (qint64(layout.height) + count - 1) / count);
}

// Finds the first checkpoint past row and steps back one: with checkpoints at 100 and 200, row 200
// gives the second and row 99 gives null. The index keeps ownership, and suit() may drop what the
// pointer refers to.
const PngCheckpoint* PngIndex::nearest(qint64 row) const {
    const auto after = std::upper_bound(
        checkpoints_.begin(), checkpoints_.end(), row,
        [](qint64 r, const std::shared_ptr<const PngCheckpoint>& c) { return r < c->row; });
    return after == checkpoints_.begin() ? nullptr : std::prev(after)->get();
}

// An empty index counts from row 0, so the first checkpoint comes one spacing down, not at the
// top. A pass that resumes among known checkpoints takes none until it is past the last.
qint64 PngIndex::nextRow(const PngLayout& layout) const {
    return (checkpoints_.empty() ? 0 : checkpoints_.back()->row) + spacing(layout);
}

// Must run before nearest() and add() for a file, since a checkpoint's offsets and row buffers
// mean nothing in a picture laid out differently.
void PngIndex::suit(const PngLayout& layout) {
    if (width_ == layout.width && height_ == layout.height && rowBytes_ == layout.rowBytes) return;
    checkpoints_.clear();
    bytes_ = sizeof(PngIndex);
    width_ = layout.width;
    height_ = layout.height;
    rowBytes_ = layout.rowBytes;
}

void PngIndex::add(std::shared_ptr<const PngCheckpoint> checkpoint) {
    // Keeps the rows strictly rising, which the binary search in nearest() relies on.
    if (!checkpoints_.empty() && checkpoint->row <= checkpoints_.back()->row) return;
    bytes_ += checkpoint->bytes() + sizeof checkpoint;
    checkpoints_.push_back(std::move(checkpoint));
}

PngRows::PngRows(QIODevice& device, const PngLayout& layout, const PngCheckpoint* from,
                 PngIndex* learn)
    : device_(device), layout_(layout), learn_(learn) {
    filtered_.assign(layout.rowBytes + 1, 0);
    // Zeros stand for the row above the first, as PNG's filters expect.
    previous_.assign(layout.rowBytes + 1, 0);
    // Negative window bits select raw deflate: a resumed pass starts in mid-stream, where there is
    // no zlib header. From the top, next() takes the header off itself.
    streamOpen_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    failed_ = !streamOpen_;
    if (learn_) learnFrom_ = learn_->nextRow(layout);
    if (!from) {
        uchar start[8];
        if (!device_.seek(layout.firstIdat) || !readExactly(device_, start, sizeof start))
            failed_ = true;
        chunkLeft_ = bigEndian32(start);
        inputOffset_ = layout.firstIdat + 8;
        // A chunk's checksum covers its type and data but not its length.
        crc_ = crc32(crc32(0, nullptr, 0), start + 4, 4);
        crcKnown_ = true;
        zlibHeaderLeft_ = 2;
        return;
    }
    row_ = from->row;
    // A partial row may hold at most rowBytes of the rowBytes + 1 filtered bytes, so at least one
    // is left to inflate.
    if ((!from->previous.empty() && from->previous.size() != layout.rowBytes) ||
        from->partial.size() > layout.rowBytes || from->bits > 7 || row_ >= layout.height) {
        failed_ = true;
        return;
    }
    std::copy(from->previous.begin(), from->previous.end(), previous_.begin() + 1);
    std::copy(from->partial.begin(), from->partial.end(), filtered_.begin());
    filled_ = from->partial.size();
    // Deflate uses a byte from its low bits up, so the unused bits are the high ones: with 3 bits
    // left of 0xB6 (10110110), a shift by 5 primes 101.
    if (streamOpen_ && from->bits > 0 &&
        inflatePrime(&stream_, from->bits, from->bitsByte >> (8 - from->bits)) != Z_OK)
        failed_ = true;
    if (streamOpen_ && !from->window.empty() &&
        inflateSetDictionary(&stream_, from->window.data(), uInt(from->window.size())) != Z_OK)
        failed_ = true;
    lastByte_ = from->bitsByte;
    inputOffset_ = from->offset;
    chunkLeft_ = from->chunkLeft;
    crcKnown_ = false;  // checked when the checkpoint was taken
    if (!device_.seek(inputOffset_)) failed_ = true;
}

PngRows::~PngRows() {
    if (streamOpen_) inflateEnd(&stream_);
}

// Called only once all of input_ is consumed. The device is read in sequence and must stand right
// after input_, so nothing else may move it during a pass.
bool PngRows::refill() {
    // Inflate may still hold bits of this byte, and a checkpoint taken before any new byte is used
    // must record it.
    if (!input_.empty()) lastByte_ = input_.back();
    inputOffset_ += qint64(input_.size());
    input_.clear();
    // A loop, because an IDAT chunk may be empty.
    while (chunkLeft_ == 0) {
        // The chunk's checksum, then the next chunk, which must carry image data too.
        uchar end[12];
        if (!readExactly(device_, end, sizeof end)) return false;
        if (crcKnown_ && crc_ != bigEndian32(end)) return false;
        commit();
        const quint32 length = bigEndian32(end + 4);
        if (std::memcmp(end + 8, "IDAT", 4) != 0 || length > kMaxChunkLength) return false;
        crc_ = crc32(crc32(0, nullptr, 0), end + 8, 4);
        crcKnown_ = true;
        chunkLeft_ = length;
        inputOffset_ += sizeof end;
    }
    // Stops at the chunk's end, so input_ never mixes two chunks and the checksum takes in image
    // data alone.
    input_.resize(size_t(std::min<qint64>(chunkLeft_, qint64(kInputBytes))));
    if (!readExactly(device_, input_.data(), qint64(input_.size()))) return false;
    crc_ = crc32(crc_, input_.data(), uInt(input_.size()));
    chunkLeft_ -= qint64(input_.size());
    stream_.next_in = input_.data();
    stream_.avail_in = uInt(input_.size());
    return true;
}

const uchar* PngRows::next() {
    if (failed_ || ended_ || row_ >= qint64(layout_.height)) return nullptr;
    while (filled_ < filtered_.size()) {
        if (stream_.avail_in == 0 && !refill()) {
            failed_ = true;
            return nullptr;
        }
        if (zlibHeaderLeft_ > 0) {  // the zlib header before the deflate data
            // One byte at a time, as the two header bytes may lie in different chunks. The tests
            // wait for the second: 0x78 0x01 passes, 120 * 256 + 1 being 31 * 991.
            zlibHeader_[2 - zlibHeaderLeft_--] = *stream_.next_in++;
            --stream_.avail_in;
            const int method = zlibHeader_[0], flags = zlibHeader_[1];
            if (zlibHeaderLeft_ == 0 && ((method & 15) != 8 || (method >> 4) > 7 ||
                                         (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0)) {
                failed_ = true;
                return nullptr;
            }
            continue;
        }
        stream_.next_out = filtered_.data() + filled_;
        stream_.avail_out = uInt(filtered_.size() - filled_);
        // Z_BLOCK makes inflate return at block boundaries, the places where a checkpoint can be
        // taken, so a return with the row still short is normal.
        const int status = inflate(&stream_, Z_BLOCK);
        filled_ = filtered_.size() - stream_.avail_out;
        // The stream may end exactly with a full row, which is still given; the next call then
        // returns null.
        if (status == Z_STREAM_END) {
            ended_ = true;
            if (filled_ < filtered_.size()) {
                failed_ = true;
                return nullptr;
            }
            break;
        }
        if ((status != Z_OK && status != Z_BUF_ERROR) ||
            (status == Z_BUF_ERROR && stream_.avail_in > 0)) {
            failed_ = true;
            return nullptr;
        }
        // At the end of a deflate block that is not the last.
        if ((stream_.data_type & 128) && !(stream_.data_type & 64) && learn_ &&
            row_ >= learnFrom_ && filled_ < filtered_.size())
            takeCheckpoint();
    }
    if (!unfilter(filtered_.data(), previous_.data(), layout_.rowBytes,
                  size_t(layout_.pixelBytes))) {
        failed_ = true;
        return nullptr;
    }
    // The finished row becomes the one above for the next call, and the older buffer is reused.
    // The caller should be done with the returned pointer before calling again.
    std::swap(filtered_, previous_);
    filled_ = 0;
    ++row_;
    return previous_.data() + 1;
}

// Runs between two deflate blocks, usually within a row, so it saves the filtered bytes gathered
// so far along with the row above.
void PngRows::takeCheckpoint() {
    auto checkpoint = std::make_shared<PngCheckpoint>();
    checkpoint->row = row_;
    if (row_ > 0) checkpoint->previous.assign(previous_.begin() + 1, previous_.end());
    checkpoint->partial.assign(filtered_.begin(), filtered_.begin() + qsizetype(filled_));
    const size_t used = input_.size() - stream_.avail_in;
    checkpoint->offset = inputOffset_ + qint64(used);
    // Bytes unread in input_ count as left too. If a chunk of 100000 bytes has 65536 read and 5536
    // of those unused, 34464 + 5536 = 40000 remain from offset.
    checkpoint->chunkLeft = chunkLeft_ + stream_.avail_in;
    checkpoint->bits = stream_.data_type & 7;
    checkpoint->bitsByte = used > 0 ? input_[used - 1] : lastByte_;
    checkpoint->window.resize(kWindowBytes);
    uInt length = uInt(kWindowBytes);
    // Near the top less than 32 KB has been inflated, and length comes back smaller. On failure
    // learnFrom_ stays, so a later block boundary is tried.
    if (inflateGetDictionary(&stream_, checkpoint->window.data(), &length) != Z_OK) return;
    checkpoint->window.resize(length);
    checkpoint->window.shrink_to_fit();
    pending_.push_back(std::move(checkpoint));
    // Counts from the row reached, not the one planned: with spacing 100, a checkpoint due at 100
    // but taken at 130 puts the next at 230 or later.
    learnFrom_ = row_ + learn_->spacing(layout_);
}

void PngRows::commit() {
    if (learn_)
        for (auto& checkpoint : pending_) learn_->add(std::move(checkpoint));
    pending_.clear();
}

bool PngRows::finish() {
    if (failed_) return false;
    if (row_ >= qint64(layout_.height)) {
        // After the last row the compressed data ends, with nothing more inflated.
        uchar scratch[64];
        while (!ended_) {
            if (stream_.avail_in == 0 && !refill()) return false;
            stream_.next_out = scratch;
            stream_.avail_out = sizeof scratch;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // Any byte inflated past the last row means the data does not fit the layout.
            if (stream_.avail_out != sizeof scratch) return false;
            if (status == Z_STREAM_END)
                ended_ = true;
            else if (status != Z_OK && !(status == Z_BUF_ERROR && stream_.avail_in == 0))
                return false;
        }
    }
    // The rest of the chunk, for its checksum.
    std::vector<uchar> rest(kInputBytes);
    // refill() has already added input_ to the checksum, so only the bytes not yet read from the
    // device follow.
    while (chunkLeft_ > 0) {
        const qint64 length = std::min<qint64>(chunkLeft_, qint64(rest.size()));
        if (!readExactly(device_, rest.data(), length)) return false;
        crc_ = crc32(crc_, rest.data(), uInt(length));
        chunkLeft_ -= length;
    }
    uchar stored[4];
    if (!readExactly(device_, stored, sizeof stored)) return false;
    if (crcKnown_ && crc_ != bigEndian32(stored)) return false;
    commit();
    // With rows still to come, the chunk's checksum is all that can be judged here.
    if (row_ < qint64(layout_.height)) return true;
    // The last row: IEND follows the image data directly, as in all but unusual files.
    uchar end[12];
    // IEND has no data, so its length is 0 and its checksum is the same in every PNG. Another IDAT
    // chunk here, even one holding only the end of the zlib trailer, gives false.
    return readExactly(device_, end, sizeof end) && bigEndian32(end) == 0 &&
           std::memcmp(end + 4, "IEND", 4) == 0 && bigEndian32(end + 8) == 0xAE426082u;
}

}  // namespace quorvane::pictures
