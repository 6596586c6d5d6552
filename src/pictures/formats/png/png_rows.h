#pragma once
// The unfiltered rows of a non-interlaced PNG, inflated with zlib from the top or from a
// checkpoint, and the checkpoints themselves. A checkpoint holds what resuming at a deflate block
// boundary needs (the compressed data's position and bit offset, the last 32 KB of inflated data
// as the dictionary) and what unfiltering needs there (the row before, unfiltered). A pass over
// the rows takes checkpoints every so many rows, so that a later pass over the same file can
// start near the rows it needs instead of at the top.

#include <zlib.h>

#include <QIODevice>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/core/learned_cache.h"

namespace quorvane::pictures {

// Where the parts of a PNG lie in the file, from its first chunks.
struct PngLayout {
    quint32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    qint64 headStart = 0;  // the chunks after IHDR, as stored
    qint64 firstIdat = 0;  // the first IDAT chunk, where those end
    size_t rowBytes = 0;   // of a row unfiltered, without its filter type
    int pixelBytes = 0;    // the distance the filters look back, at least 1
};

// The layout of the PNG the device reads, from its start. Nothing for an interlaced or animated
// PNG, or anything unusual: such a file is decoded from the top.
std::optional<PngLayout> readPngLayout(QIODevice& device);

struct PngCheckpoint {
    qint64 row = 0;               // the row whose filtered bytes come next
    std::vector<uchar> previous;  // row - 1 unfiltered; empty for the first row
    std::vector<uchar> partial;   // the filtered bytes of `row` so far, its filter type first
    qint64 offset = 0;            // the file position of the next compressed byte
    qint64 chunkLeft = 0;         // the compressed bytes of its IDAT chunk from there
    int bits = 0;                 // bits of the byte before offset not yet inflated (0..7)
    uchar bitsByte = 0;           // that byte
    std::vector<uchar> window;    // the inflated data before, up to 32 KB

    size_t bytes() const;
};

// The checkpoints learned of one file, by rising row.
class PngIndex final : public learned_cache::Learned {
public:
    // Checkpoints every `spacing` rows; 0: as many as kIndexBytes allows for the picture.
    explicit PngIndex(qint64 spacing = 0) : spacing_(spacing) {}

    static constexpr size_t kIndexBytes = size_t(1) << 20;

    // The last checkpoint at or before row, or null.
    const PngCheckpoint* nearest(qint64 row) const;
    // The rows between checkpoints, and the row from which the next one is to be taken.
    qint64 spacing(const PngLayout& layout) const;
    qint64 nextRow(const PngLayout& layout) const;
    // Whether the index was made for a picture of this layout; another is forgotten.
    void suit(const PngLayout& layout);
    void add(std::shared_ptr<const PngCheckpoint> checkpoint);
    size_t count() const { return checkpoints_.size(); }
    size_t bytes() const override { return bytes_; }

private:
    qint64 spacing_;
    quint32 width_ = 0, height_ = 0;
    size_t rowBytes_ = 0;
    std::vector<std::shared_ptr<const PngCheckpoint>> checkpoints_;
    size_t bytes_ = sizeof(PngIndex);
};

class PngRows {
public:
    // Rows from `from` (null: the top), taking checkpoints into `learn` past its last one (null:
    // none). The device must stay open while the rows are read.
    PngRows(QIODevice& device, const PngLayout& layout, const PngCheckpoint* from, PngIndex* learn);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // The row next() gives.
    qint64 row() const { return row_; }
    // The next row, unfiltered, rowBytes long; null when the data is damaged or ends before it.
    const uchar* next();
    // Ends the pass: reads the rest of the IDAT chunk under way, whose checksum must match (the
    // checkpoints taken in it then go to the index), and after the last row the end of the
    // compressed data and IEND. False when anything there differs: a decode from the top then
    // says what the file shows.
    bool finish();

private:
    bool refill();
    void takeCheckpoint();
    void commit();

    QIODevice& device_;
    const PngLayout& layout_;
    PngIndex* learn_;
    qint64 learnFrom_ = 0;
    z_stream stream_{};
    bool streamOpen_ = false, failed_ = false, ended_ = false;
    qint64 row_ = 0;
    std::vector<uchar> filtered_, previous_;  // a filter type and rowBytes each
    size_t filled_ = 0;
    std::vector<uchar> input_;
    qint64 inputOffset_ = 0;  // the file position of input_'s first byte
    qint64 chunkLeft_ = 0;    // the bytes of the IDAT chunk after input_
    uchar lastByte_ = 0;      // the last byte of the input before input_
    int zlibHeaderLeft_ = 0;  // of the zlib header, read from the top
    uchar zlibHeader_[2] = {};
    uLong crc_ = 0;
    bool crcKnown_ = false;  // the chunk under way was read from its start
    std::vector<std::shared_ptr<const PngCheckpoint>> pending_;
};

}  // namespace quorvane::pictures
