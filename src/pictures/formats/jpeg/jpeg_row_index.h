#pragma once
// Where each MCU row of a JPEG's coded data starts, learnt by following the data from the top
// once: the bit it starts at and the decoder's state there (each component's DC value, the
// restart markers to come). A later decode of a part of the picture starts at the row above it
// instead of decoding everything before (jpeg_splice). Following the data takes only the Huffman
// decoding, no dequantising or inverse DCT; the index is learnt as far as a decode needs and
// extended by later ones. Data it cannot follow (a code no table has, a marker or the file's end
// where data should be, restart markers out of order) ends the index there: a part that reaches
// those rows decodes from the top, as libjpeg copes with such data itself.

#include <QIODevice>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pictures/formats/jpeg/jpeg_huffman.h"
#include "pictures/formats/jpeg/jpeg_scan_layout.h"

namespace quorvane::pictures {

// Where an MCU in the middle of a row starts, in a file without restart markers.
struct JpegPoint {
    qint64 offset = 0;
    int bit = 0;
    std::array<int, 4> predictors{};
};

struct JpegRowEntry {
    qint64 offset = 0;                // the file's byte that holds the row's first coded bit
    int bit = 0;                      // how many of its bits (from the highest) end the row before
    std::array<int, 4> predictors{};  // each component's DC value before the row, in scan order
    int restartsToGo = 0;             // MCUs before the next restart marker
    int nextRestart = 0;              // that marker's number, 0..7
};

class JpegRowIndex {
public:
    // Nothing when a table of the layout is one libjpeg would refuse.
    static std::unique_ptr<JpegRowIndex> make(const JpegScanLayout& layout);

    const JpegScanLayout& layout() const { return layout_; }
    const HuffmanTable& dcTable(int component) const;
    const HuffmanTable& acTable(int component) const;

    // The entry of MCU row `row` (0 is the first), following the data on the device (the file
    // the layout was read from) as far as that row if it is not known yet; nothing when the data
    // cannot be followed that far. Safe to call from several threads.
    std::optional<JpegRowEntry> entry(QIODevice& device, int row);

    // Whether the data can be followed to the end of MCU row `row`, following it as far as
    // needed. A decode from the index reaches no further than that: on data it cannot follow
    // libjpeg makes up what it can in ways that depend on how its input comes in, so such
    // rows decode from the top.
    bool followsThrough(QIODevice& device, int row);

    // In a file without restart markers, points every columnStep() MCUs along each row too, so
    // that a narrow part decodes only its own columns of the rows. For the rows first..last,
    // the points at MCU columns `from` and `to` (multiples of the step, or the row's end for
    // `to`: the next row's start), following the data as far as needed; nothing when it cannot
    // be followed that far. The last row's point at `to` is left out.
    struct Span {
        JpegPoint from, to;
    };
    std::optional<std::vector<Span>> spans(QIODevice& device, int first, int last, int from,
                                           int to);
    // 0 for a file with restart markers: no points in the rows.
    int columnStep() const { return step_; }

    // How many rows have an entry. Memory is about 40 bytes a row, and for each of at most 16
    // points in it 5 bytes and 2 a component: 0.4 MB for 32768 x 32768 pixels in 4:2:0.
    int rowsKnown() const;
    std::size_t bytes() const;

private:
    explicit JpegRowIndex(const JpegScanLayout& layout);
    bool follow(QIODevice& device, int rows);
    JpegPoint pointAt(int row, int column) const;

    JpegScanLayout layout_;
    std::vector<HuffmanTable> dc_, ac_;  // per component, in scan order
    int step_ = 0, pointsPerRow_ = 0;
    mutable std::mutex mutex_;
    std::vector<JpegRowEntry> rows_;
    // pointsPerRow_ points for each row followed: the offset from the row's start, the bit, and
    // each component's DC value (those of real pictures fit in 16 bits).
    std::vector<std::uint32_t> pointOffsets_;
    std::vector<std::uint8_t> pointBits_;
    std::vector<std::int16_t> pointPredictors_;
    int done_ = 0;        // rows followed to their end
    bool ended_ = false;  // the data could not be followed beyond them
};

}  // namespace quorvane::pictures
