#pragma once
// The one downscaler: averages a stream of rows into a smaller picture. Every source pixel
// counts in the output pixels it overlaps, weighted by the area it covers (an exact box filter),
// so a picture made smaller keeps its mean everywhere and shows no moiré. Rows may come in any
// order (interlaced GIF and PNG): while they come from the top the memory is the output and a
// few rows of sums; once one comes out of order, sums for every output pixel (five bytes a
// channel) are kept instead. Either way it does not grow with the source's size.

#include <QImage>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <vector>

namespace quorvane::pictures {

class AreaScaler {
public:
    // Rows of `source` pixels are averaged into `out` pixels; out is no larger than source on
    // either side, and at most 65535 high. `format` is the output's:
    // Format_ARGB32_Premultiplied or Format_RGB32.
    AreaScaler(QSize source, QSize out,
               QImage::Format format = QImage::Format_ARGB32_Premultiplied);

    // Source row y: source.width() premultiplied ARGB pixels (the memory layout of
    // Format_ARGB32_Premultiplied). Rows outside the source, and rows given before, are ignored.
    void addRow(int y, const QRgb* row);
    // The row after the one given last (row 0 first).
    void addRow(const QRgb* row);
    // Some pixels of source row y, the others zero (a pass of an interlaced PNG): the parts of a
    // row given this way add up to it. A picture given in parts is given in parts from its start.
    void addRowPart(int y, const QRgb* part);

    // How many different source rows were given.
    int rowsAdded() const;

    // The picture. Output rows that no source row reached (a truncated file) stay transparent
    // black, or black for Format_RGB32; a row that a truncated file reached in part is the
    // average of what it got. Of rows given out of order, an output row that got none repeats
    // the nearest one above it that did, as a truncated interlaced file is shown.
    QImage take();

private:
    // Rows whose channels a 16-bit lane can hold: 256 * 255 < 65536.
    static constexpr int kLaneRows = 256;

    template <typename Value, typename Put>
    void sumAcross(const Value* values, Put&& put) const;
    void addInOrder(const QRgb* row);
    void lanesDown();
    void writeRow();
    void scatter();
    void addScattered(int y, const QRgb* row, bool counts);
    void addToOutputPixels(int outputRow, std::uint64_t weight);
    void takeScattered();

    QSize source_, out_;
    QImage image_;
    // The source pixels that start in output column j are columnStart_[j] up to
    // columnStart_[j + 1]. Source pixel x gives the weight columnWeight_[x] to the column it
    // starts in and the rest of out_.width() to the next one (source and output pixels measured
    // in units of 1/out and 1/source of the picture's width, so every weight is a whole number).
    std::vector<int> columnStart_;
    std::vector<std::uint32_t> columnWeight_;
    // The rows are summed byte by byte: each pixel's four bytes are its four channels, in
    // whatever order the machine keeps them, and the output pixel's bytes are their averages.
    // columns_: the output row being filled, summed down each source column with each source
    // row's vertical weight, four sums per source pixel. A sum is at most
    // 255 * source.height(), well inside 32 bits.
    std::vector<std::uint32_t> columns_;
    std::vector<std::uint32_t> next_;  // the next output row's, begun by a row both share
    // The source rows that lie wholly inside the output row, and one it shares with the next,
    // summed down without weights in 16-bit lanes: they go into columns_ at a whole row's weight
    // when the output row is written or the lanes are full.
    std::vector<std::uint16_t> lanes_;
    int wholeRows_ = 0;               // how many rows those hold, never more than kLaneRows
    std::uint64_t outputWeight_ = 0;  // the vertical weight the output row has had
    int rowsAdded_ = 0;
    int outputRow_ = 0;
    int nextRow_ = 0;  // the row after the one given last

    // Rows out of order: every output pixel's four channel sums, each split into its low 32 bits
    // and the 8 above (a sum is below 256 times the source's pixel count, below 2^40), the
    // vertical weight each output row has had, and which source rows came. Output rows above
    // firstScattered_ were written before the rows left their order.
    bool scattered_ = false;
    int firstScattered_ = 0;
    std::vector<std::uint32_t> sumsLow_;
    std::vector<std::uint8_t> sumsHigh_;
    std::vector<std::uint64_t> rowWeight_;
    std::vector<bool> came_;
    std::vector<std::uint64_t> across_;  // one source row's sums across, per output pixel
};

}  // namespace quorvane::pictures
