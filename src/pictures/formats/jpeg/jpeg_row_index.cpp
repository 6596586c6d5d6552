#include "pictures/formats/jpeg/jpeg_row_index.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "pictures/core/interruption.h"

namespace quorvane::pictures {

namespace {

// The coded bits of the file from an offset on, byte stuffing removed, the first bit highest.
// At a marker or the file's end it gives zero bits, as libjpeg does, and counts them, so that a
// row that needed them is known not to be in the data.
class CodedBits {
public:
    CodedBits(QIODevice& device, qint64 offset) : device_(device), chunkStart_(offset) {
        ok_ = device_.seek(offset);
    }

    bool ok() const { return ok_; }

    // At least 32 bits in the buffer.
    void fill() {
        while (count_ <= 56) {
            if (marker_ || !have(1)) {
                marker_ = true;
                padding_ += 8;
                count_ += 8;
                continue;
            }
            const uchar byte = chunk_[at_];
            const qint64 offset = chunkStart_ + qint64(at_);
            if (byte == 0xFF) {
                if (!have(2) || chunk_[at_ + 1] != 0) {  // a marker: the data ends before it
                    marker_ = true;
                    continue;
                }
                at_ += 2;
            } else {
                at_ += 1;
            }
            offsets_[loaded_++ & 7] = offset;
            bits_ |= std::uint64_t(byte) << (56 - count_);
            count_ += 8;
        }
    }
    int count() const { return count_; }
    std::uint32_t next16() const { return std::uint32_t(bits_ >> 48); }
    void drop(int n) {
        bits_ = n == 64 ? 0 : bits_ << n;
        count_ -= n;
    }
    std::uint32_t take(int n) {
        const std::uint32_t value = n == 0 ? 0 : std::uint32_t(bits_ >> (64 - n));
        drop(n);
        return value;
    }

    // Whether bits that are not in the data were taken.
    bool overran() const { return count_ < padding_; }
    // Whether the data has no more bits.
    bool ended() const { return marker_ && count_ <= padding_; }

    // The byte of the next bit, and how many of its bits were taken.
    void position(qint64& offset, int& bit) const {
        const std::uint64_t taken = 8 * loaded_ - std::uint64_t(count_ - padding_);
        bit = int(taken % 8);
        offset = taken / 8 == loaded_ ? chunkStart_ + qint64(at_) : offsets_[(taken / 8) & 7];
    }

    // Skips the bits that pad the data before a restart marker, and the marker, which must be
    // restart marker `number`. False for anything else.
    bool restart(int number) {
        if (count_ < 32) fill();
        // An interval that needed bits beyond its data is one libjpeg warned of and made up.
        if (overran() || !marker_ || count_ - padding_ >= 8) return false;
        bits_ = 0;
        count_ = padding_ = 0;
        marker_ = false;
        while (have(1) && chunk_[at_] == 0xFF) ++at_;
        if (!have(1) || chunk_[at_] != 0xD0 + number) return false;
        ++at_;
        return true;
    }

private:
    // Whether n bytes are there from at_, reading on as needed.
    bool have(std::size_t n) {
        if (end_ - at_ >= n) return true;
        if (!ok_) return false;
        std::copy(chunk_.begin() + std::ptrdiff_t(at_), chunk_.begin() + std::ptrdiff_t(end_),
                  chunk_.begin());
        chunkStart_ += qint64(at_);
        end_ -= at_;
        at_ = 0;
        const qint64 got = device_.read(reinterpret_cast<char*>(chunk_.data() + end_),
                                        qint64(chunk_.size() - end_));
        if (got <= 0) {
            ok_ = false;
            return end_ >= n;
        }
        end_ += std::size_t(got);
        return end_ - at_ >= n;
    }

    QIODevice& device_;
    bool ok_ = true;
    std::vector<uchar> chunk_ = std::vector<uchar>(std::size_t(1) << 16);
    qint64 chunkStart_;  // the file offset of chunk_[0]
    std::size_t at_ = 0, end_ = 0;
    std::uint64_t bits_ = 0;  // count_ bits from the highest
    int count_ = 0;
    int padding_ = 0;  // of them, zeros that are not in the data
    bool marker_ = false;
    std::array<qint64, 8> offsets_{};  // the file offsets of the last bytes loaded
    std::uint64_t loaded_ = 0;
};

// A coefficient's value from its `size` bits.
int extended(std::uint32_t bits, int size) {
    return bits < (1U << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
}

// Reads one block's symbols as libjpeg does: the DC difference, then AC coefficients up to
// the end of the block. False for a code the tables do not have.
bool readBlock(CodedBits& in, const HuffmanTable& dc, const HuffmanTable& ac, int& predictor) {
    if (in.count() < 32) in.fill();
    const HuffmanTable::Decoded d = dc.decode(in.next16());
    if (d.length == 0) return false;
    in.drop(d.length);
    if (d.symbol != 0) {
        const int difference = extended(in.take(d.symbol), d.symbol);
        // libjpeg refuses a DC value beyond an int; far beyond any real picture's.
        if ((predictor > 0 && difference > INT_MAX / 2 - predictor) ||
            (predictor < 0 && difference < INT_MIN / 2 - predictor))
            return false;
        predictor += difference;
    }
    for (int k = 1; k < 64; ++k) {
        if (in.count() < 32) in.fill();
        const HuffmanTable::Decoded a = ac.decode(in.next16());
        if (a.length == 0) return false;
        in.drop(a.length);
        const int run = a.symbol >> 4, size = a.symbol & 15;
        if (size != 0) {
            k += run;
            in.drop(size);
        } else {
            if (run != 15) break;
            k += 15;
        }
    }
    return true;
}

}  // namespace

JpegRowIndex::JpegRowIndex(const JpegScanLayout& layout) : layout_(layout) {
    if (layout.restartInterval == 0) {
        step_ = std::max(16, (layout.mcusPerRow + 15) / 16);
        pointsPerRow_ = (layout.mcusPerRow - 1) / step_;
    }
}

std::unique_ptr<JpegRowIndex> JpegRowIndex::make(const JpegScanLayout& layout) {
    std::unique_ptr<JpegRowIndex> index(new JpegRowIndex(layout));
    for (const JpegScanLayout::Component& c : layout.components) {
        std::optional<HuffmanTable> dc =
            HuffmanTable::make(layout.dc[std::size_t(c.dcTable)], true);
        std::optional<HuffmanTable> ac =
            HuffmanTable::make(layout.ac[std::size_t(c.acTable)], false);
        if (!dc || !ac) return {};
        index->dc_.push_back(std::move(*dc));
        index->ac_.push_back(std::move(*ac));
    }
    // Room for every row at once: a vector that grows by doubling would hold up to three
    // times the index while it moves, and pages not written yet take no memory.
    index->rows_.reserve(std::size_t(layout.mcuRows));
    const std::size_t points = std::size_t(layout.mcuRows) * std::size_t(index->pointsPerRow_);
    index->pointOffsets_.reserve(points);
    index->pointBits_.reserve(points);
    index->pointPredictors_.reserve(points * layout.components.size());
    JpegRowEntry first;
    first.offset = layout.dataStart;
    first.restartsToGo = layout.restartInterval;
    index->rows_.push_back(first);
    return index;
}

const HuffmanTable& JpegRowIndex::dcTable(int component) const {
    return dc_[std::size_t(component)];
}
const HuffmanTable& JpegRowIndex::acTable(int component) const {
    return ac_[std::size_t(component)];
}

int JpegRowIndex::rowsKnown() const {
    const std::lock_guard lock(mutex_);
    return int(rows_.size());
}

std::size_t JpegRowIndex::bytes() const {
    const std::lock_guard lock(mutex_);
    return rows_.size() * sizeof(JpegRowEntry) + pointOffsets_.size() * sizeof(std::uint32_t) +
           pointBits_.size() + pointPredictors_.size() * sizeof(std::int16_t);
}

std::optional<JpegRowEntry> JpegRowIndex::entry(QIODevice& device, int row) {
    const std::lock_guard lock(mutex_);
    if (row < 0 || row >= layout_.mcuRows || !follow(device, row)) return {};
    return rows_[std::size_t(row)];
}

bool JpegRowIndex::followsThrough(QIODevice& device, int row) {
    const std::lock_guard lock(mutex_);
    return row >= 0 && row < layout_.mcuRows && follow(device, row + 1);
}

JpegPoint JpegRowIndex::pointAt(int row, int column) const {
    if (column % layout_.mcusPerRow == 0) {
        const JpegRowEntry& e = rows_[std::size_t(row) + std::size_t(column / layout_.mcusPerRow)];
        return {e.offset, e.bit, e.predictors};
    }
    const std::size_t i =
        std::size_t(row) * std::size_t(pointsPerRow_) + std::size_t(column / step_) - 1;
    const std::size_t components = layout_.components.size();
    JpegPoint point{rows_[std::size_t(row)].offset + pointOffsets_[i], pointBits_[i], {}};
    for (std::size_t c = 0; c < components; ++c)
        point.predictors[c] = pointPredictors_[i * components + c];
    return point;
}

std::optional<std::vector<JpegRowIndex::Span>> JpegRowIndex::spans(QIODevice& device, int first,
                                                                   int last, int from, int to) {
    const std::lock_guard lock(mutex_);
    const int perRow = layout_.mcusPerRow;
    if (step_ == 0 || first < 0 || first > last || last >= layout_.mcuRows || from < 0 ||
        from >= to || to > perRow || from % step_ != 0 || (to % step_ != 0 && to != perRow) ||
        !follow(device, last + 1))
        return {};
    std::vector<Span> result;
    for (int row = first; row <= last; ++row)
        result.push_back({pointAt(row, from), row < last ? pointAt(row, to) : JpegPoint{}});
    return result;
}

bool JpegRowIndex::follow(QIODevice& device, int rows) {
    if (done_ >= rows) return true;
    if (ended_) return false;
    ended_ = true;  // until the rows asked for are followed
    JpegRowEntry state = rows_.back();
    CodedBits in(device, state.offset);
    in.fill();
    in.drop(state.bit);
    const int interval = layout_.restartInterval;
    const int components = int(layout_.components.size());
    std::vector<JpegPoint> points;
    while (done_ < rows) {
        checkInterruption();
        points.clear();
        for (int mcu = 0; mcu < layout_.mcusPerRow; ++mcu) {
            if (interval > 0) {
                if (state.restartsToGo == 0) {
                    if (!in.restart(state.nextRestart)) return false;
                    state.nextRestart = (state.nextRestart + 1) & 7;
                    state.restartsToGo = interval;
                    state.predictors = {};
                }
                --state.restartsToGo;
            } else if (mcu > 0 && mcu % step_ == 0) {
                if (in.count() < 32) in.fill();
                if (in.overran()) return false;
                JpegPoint point{0, 0, state.predictors};
                in.position(point.offset, point.bit);
                if (point.offset - state.offset > qint64(UINT32_MAX)) return false;
                for (const int p : point.predictors)
                    if (p < INT16_MIN || p > INT16_MAX) return false;
                points.push_back(point);
            }
            for (int c = 0; c < components; ++c) {
                const int blocks = layout_.blocksOf(layout_.components[std::size_t(c)]);
                for (int b = 0; b < blocks; ++b)
                    if (!readBlock(in, dc_[std::size_t(c)], ac_[std::size_t(c)],
                                   state.predictors[std::size_t(c)]))
                        return false;
            }
        }
        if (in.overran()) return false;
        if (done_ + 1 < layout_.mcuRows) {
            // A row that starts at a restart marker starts after it.
            if (interval > 0 && state.restartsToGo == 0) {
                if (!in.restart(state.nextRestart)) return false;
                state.nextRestart = (state.nextRestart + 1) & 7;
                state.restartsToGo = interval;
                state.predictors = {};
            }
            if (in.count() < 32) in.fill();
            if (in.ended()) return false;
            in.position(state.offset, state.bit);
        }
        const qint64 rowStart = rows_[std::size_t(done_)].offset;
        for (const JpegPoint& point : points) {
            pointOffsets_.push_back(std::uint32_t(point.offset - rowStart));
            pointBits_.push_back(std::uint8_t(point.bit));
            for (int c = 0; c < components; ++c)
                pointPredictors_.push_back(std::int16_t(point.predictors[std::size_t(c)]));
        }
        ++done_;
        if (done_ < layout_.mcuRows) rows_.push_back(state);
    }
    ended_ = false;
    return true;
}

}  // namespace quorvane::pictures
