#include "pictures/core/area_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvane::pictures {

namespace {

// The loops over whole rows, apart so that their arrays are known not to overlap: the compiler
// then does eight or sixteen bytes at once. The weights are 16-bit so that it can multiply
// sixteen bits by sixteen into 32.

void addBytes(const std::uint8_t* __restrict bytes, std::uint16_t* __restrict lanes,
              std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) lanes[i] = std::uint16_t(lanes[i] + bytes[i]);
}

// Not inlined: inlined, the compiler no longer saw the weight as 16 bits and multiplied 32 by
// 32, which made the whole downscaler about a quarter slower.
[[gnu::noinline]] void addWeightedLanes(const std::uint16_t* __restrict lanes,
                                        std::uint32_t* __restrict sums, std::size_t count,
                                        std::uint16_t weight) {
    for (std::size_t i = 0; i < count; ++i)
        sums[i] += std::uint32_t(lanes[i]) * std::uint32_t(weight);
}

// A row shared by two output rows: sums += bytes * here and next = bytes * rest, in one pass.
void splitWeighted(const std::uint8_t* __restrict bytes, std::uint32_t* __restrict sums,
                   std::uint32_t* __restrict next, std::size_t count, std::uint16_t here,
                   std::uint16_t rest) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = std::uint32_t(std::uint16_t(bytes[i]));
        sums[i] += byte * std::uint32_t(here);
        next[i] = byte * std::uint32_t(rest);
    }
}

// Divides sums by one total, rounded, by multiplying with a whole-number reciprocal: far
// quicker than dividing. A sum plus half the total is n < 256 * total <= 2^40 (total is at most
// the source's pixel count, below 2^32). With 2^bits >= total, k = 40 + bits and
// m = ceil(2^k / total), m * total = 2^k + e with e < total, so n * m / 2^k exceeds n / total by
// n * e / (total * 2^k) < n / 2^k < 2^-bits <= 1 / total: too little to reach the next whole
// number, so the product's whole part is exactly n / total rounded down. n is multiplied shifted
// up by 24 bits (still below 2^64), so that dividing by 2^k is taking the product's upper 64
// bits and shifting them by `bits`: shifting all 128 bits by k made the downscaler about a
// sixth slower where it writes nearly as many pixels as it reads.
class Divider {
    using Wide = unsigned __int128;

public:
    explicit Divider(std::uint64_t total)
        : bits_(std::bit_width(total - 1)),
          reciprocal_(std::uint64_t(((Wide(1) << (40 + bits_)) + total - 1) / total)),
          half_(total / 2) {}

    std::uint32_t operator()(std::uint64_t sum) const {
        const auto high = std::uint64_t((Wide((sum + half_) << 24) * reciprocal_) >> 64);
        return std::uint32_t(high >> bits_);
    }

private:
    int bits_;
    std::uint64_t reciprocal_;
    std::uint64_t half_;
};

// Divides 32-bit sums by one total the same way, for totals up to 2^23 (see writeRow). A sum plus
// half the total is n < 256 * total <= 2^31. With 2^bits >= total, k = 8 + 2 * bits and
// m = ceil(2^k / total) = (2^k + e) / total with e < total: n * m / 2^k exceeds n / total by
// n * e / (total * 2^k) < 1 / total, since n * e < 256 * total * total <= 2^k. A remainder of
// at most total - 1 plus that stays below the next whole number, so the product's whole part is
// exactly n / total rounded down. m < 2^(9 + bits) <= 2^32, so n * m < 2^63.
class NarrowDivider {
public:
    static constexpr std::uint64_t kLargestTotal = std::uint64_t(1) << 23;

    explicit NarrowDivider(std::uint32_t total)
        : bits_(8 + 2 * std::bit_width(total - 1)),
          reciprocal_(std::uint32_t(((std::uint64_t(1) << bits_) + total - 1) / total)),
          half_(total / 2) {}

    std::uint32_t operator()(std::uint32_t sum) const {
        return std::uint32_t((std::uint64_t(sum + half_) * reciprocal_) >> bits_);
    }

private:
    int bits_;
    std::uint32_t reciprocal_;
    std::uint32_t half_;
};

// One output row from its column sums in 32-bit arithmetic, as sumAcross and Divider do it in 64:
// exact where the row's total weight is at most NarrowDivider::kLargestTotal, for then no sum
// exceeds 255 times it. Source pixel `last`, the last that starts in an output column, gives
// columnWeight to it and the rest of `full` to the next column (none if it lies wholly inside),
// so that every column takes the same steps.
void averageAcross(const std::uint32_t* __restrict columns, const int* __restrict columnStart,
                   const std::uint32_t* __restrict columnWeight, int width, std::uint32_t full,
                   std::uint32_t total, QRgb opaque, QRgb* __restrict line) {
    const NarrowDivider divided(total);
    std::uint32_t carry[4] = {0, 0, 0, 0};
    for (int j = 0; j < width; ++j) {
        const int last = columnStart[j + 1] - 1;
        std::uint32_t inside[4] = {0, 0, 0, 0};
        for (int x = columnStart[j]; x < last; ++x)
            for (int c = 0; c < 4; ++c) inside[c] += columns[x * 4 + c];
        const std::uint32_t here = columnWeight[last], rest = full - here;
        std::uint8_t pixel[4];
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t value = columns[last * 4 + c];
            pixel[c] = std::uint8_t(divided(inside[c] * full + carry[c] + value * here));
            carry[c] = value * rest;
        }
        std::memcpy(line + j, pixel, 4);
        line[j] |= opaque;
    }
}

}  // namespace

// Across one row: each output pixel gets the values of its source pixels (four channels each)
// times their overlap. All but the last of the pixels that start in an output column lie wholly
// inside it and count in full; the last may reach into the next column and share its weight
// with it. put(j, sums) receives output pixel j's four weighted sums.
template <typename Value, typename Put>
void AreaScaler::sumAcross(const Value* values, Put&& put) const {
    const std::uint64_t full = out_.width();
    std::uint64_t carry[4] = {0, 0, 0, 0};
    for (int j = 0; j < out_.width(); ++j) {
        const int end = columnStart_[j + 1], last = end - 1;
        const bool split = columnWeight_[last] < full;
        const int inside = split ? last : end;
        std::uint64_t sums[4] = {0, 0, 0, 0};
        for (int x = columnStart_[j]; x < inside; ++x)
            for (int c = 0; c < 4; ++c) sums[c] += values[x * 4 + c];
        for (int c = 0; c < 4; ++c) sums[c] = sums[c] * full + carry[c];
        if (split) {
            const std::uint64_t a = columnWeight_[last], b = full - a;
            for (int c = 0; c < 4; ++c) {
                sums[c] += values[last * 4 + c] * a;
                carry[c] = values[last * 4 + c] * b;
            }
        } else {
            std::fill(carry, carry + 4, 0);
        }
        put(j, sums);
    }
}

// In units where a source pixel is `out` long and an output pixel `source` long, source pixel i
// spans [i*out, (i+1)*out) and output pixel j spans [j*source, (j+1)*source). Since out is
// no longer than source, a source pixel overlaps one output pixel or two neighbours.

AreaScaler::AreaScaler(QSize source, QSize out, QImage::Format format)
    : source_(source), out_(out), image_(out, format) {
    image_.fill(format == QImage::Format_RGB32 ? 0xFF000000u : 0u);
    const auto sourceWidth = std::uint64_t(source.width());
    const auto outWidth = std::uint64_t(out.width());
    columnStart_.assign(out.width() + 1, source.width());
    columnWeight_.resize(source.width());
    for (int x = source.width() - 1; x >= 0; --x) {
        const std::uint64_t start = x * outWidth, end = start + outWidth;
        const auto j = std::uint64_t(start / sourceWidth);
        columnStart_[j] = x;
        columnWeight_[x] = std::uint32_t(std::min(end, (j + 1) * sourceWidth) - start);
    }
    columns_.assign(std::size_t(source.width()) * 4, 0);
    next_.resize(columns_.size());
    lanes_.assign(std::size_t(source.width()) * 4, 0);
}

void AreaScaler::addRow(int y, const QRgb* row) {
    if (y < 0 || y >= source_.height()) return;
    nextRow_ = y + 1;
    if (!scattered_ && y == rowsAdded_) {
        addInOrder(row);
        return;
    }
    scatter();
    if (came_[size_t(y)]) return;
    came_[size_t(y)] = true;
    ++rowsAdded_;
    addScattered(y, row, true);
}

void AreaScaler::addRow(const QRgb* row) { addRow(nextRow_, row); }

void AreaScaler::addRowPart(int y, const QRgb* part) {
    if (y < 0 || y >= source_.height()) return;
    nextRow_ = y + 1;
    scatter();
    const bool first = !came_[size_t(y)];
    if (first) {
        came_[size_t(y)] = true;
        ++rowsAdded_;
    }
    addScattered(y, part, first);
}

// The next row from the top: summed into the output row it lies in, which is written once its
// last row came.
void AreaScaler::addInOrder(const QRgb* row) {
    if (outputRow_ >= out_.height()) return;
    if (source_ == out_) {
        // Nothing to average (a region delivered at its own size): the row is the output row.
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(outputRow_));
        std::memcpy(line, row, std::size_t(out_.width()) * sizeof(QRgb));
        if (image_.format() == QImage::Format_RGB32)
            for (int x = 0; x < out_.width(); ++x) line[x] |= 0xFF000000u;
        ++rowsAdded_;
        ++outputRow_;
        return;
    }
    const auto outHeight = std::uint64_t(out_.height());
    const auto sourceHeight = std::uint64_t(source_.height());
    const std::uint64_t start = rowsAdded_ * outHeight, end = start + outHeight;
    const std::uint64_t boundary = (outputRow_ + 1) * sourceHeight;
    const std::uint64_t here = std::min(end, boundary) - start;
    ++rowsAdded_;
    outputWeight_ += here;

    if (end <= boundary) {
        // The row lies wholly inside the output row: its pixels are summed down the columns,
        // and weighted only once the output row is written or the lanes are full.
        addBytes(reinterpret_cast<const std::uint8_t*>(row), lanes_.data(), lanes_.size());
        ++wholeRows_;
        if (end == boundary) {
            writeRow();
            std::fill(columns_.begin(), columns_.end(), 0);
        } else if (wholeRows_ == kLaneRows)
            lanesDown();
        return;
    }

    // The row is shared by two output rows: `here` of its weight goes to this one and the rest
    // to the next, whose sums it begins (so they need no clearing).
    lanesDown();
    const std::uint64_t rest = end - boundary;
    splitWeighted(reinterpret_cast<const std::uint8_t*>(row), columns_.data(), next_.data(),
                  columns_.size(), std::uint16_t(here), std::uint16_t(rest));
    writeRow();
    std::swap(columns_, next_);
    outputWeight_ = rest;
}

// Adds the whole rows' lanes into the column sums, each row at its full weight, and clears them.
void AreaScaler::lanesDown() {
    if (wholeRows_ == 0) return;
    addWeightedLanes(lanes_.data(), columns_.data(), columns_.size(), std::uint16_t(out_.height()));
    std::fill(lanes_.begin(), lanes_.end(), 0);
    wholeRows_ = 0;
}

// Writes the output row being filled and moves on to the next; each sum across is divided by the
// weight its output pixel had.
void AreaScaler::writeRow() {
    if (outputWeight_ > 0) {
        lanesDown();
        const std::uint64_t total = outputWeight_ * std::uint64_t(source_.width());
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(outputRow_));
        const QRgb opaque = image_.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
        if (total <= NarrowDivider::kLargestTotal) {
            // Sources up to 2^23 pixels, as photos decoded at a fraction of their size: the
            // same sums in 32 bits, a few per cent quicker where nearly every pixel is written.
            averageAcross(columns_.data(), columnStart_.data(), columnWeight_.data(), out_.width(),
                          std::uint32_t(out_.width()), std::uint32_t(total), opaque, line);
            outputWeight_ = 0;
            ++outputRow_;
            return;
        }
        const Divider divided(total);
        sumAcross(columns_.data(), [&](int j, const std::uint64_t* sums) {
            std::uint8_t pixel[4];
            for (int c = 0; c < 4; ++c) pixel[c] = std::uint8_t(divided(sums[c]));
            std::memcpy(line + j, pixel, 4);
            line[j] |= opaque;
        });
    }
    outputWeight_ = 0;
    ++outputRow_;
}

// Leaves the order from the top: from here on every output row below those written has sums of
// its own. The output row being filled takes along what it has.
void AreaScaler::scatter() {
    if (scattered_) return;
    scattered_ = true;
    const std::size_t count = std::size_t(out_.width()) * std::size_t(out_.height()) * 4;
    sumsLow_.assign(count, 0);
    sumsHigh_.assign(count, 0);
    rowWeight_.assign(std::size_t(out_.height()), 0);
    came_.assign(std::size_t(source_.height()), false);
    std::fill(came_.begin(), came_.begin() + rowsAdded_, true);
    across_.resize(std::size_t(out_.width()) * 4);
    firstScattered_ = outputRow_;
    if (outputRow_ < out_.height() && outputWeight_ > 0) {
        lanesDown();
        sumAcross(columns_.data(), [&](int j, const std::uint64_t* sums) {
            std::copy(sums, sums + 4, across_.begin() + std::ptrdiff_t(j) * 4);
        });
        addToOutputPixels(outputRow_, 1);
        rowWeight_[std::size_t(outputRow_)] = outputWeight_;
    }
    columns_ = {};
    next_ = {};
    lanes_ = {};
}

// Adds source row y (or a part of it) into the one or two output rows it overlaps, with the
// weight of the overlap; `counts`: the row's weight counts in theirs (the first time it comes).
void AreaScaler::addScattered(int y, const QRgb* row, bool counts) {
    sumAcross(reinterpret_cast<const std::uint8_t*>(row), [&](int j, const std::uint64_t* sums) {
        std::copy(sums, sums + 4, across_.begin() + std::ptrdiff_t(j) * 4);
    });
    const auto outHeight = std::uint64_t(out_.height());
    const auto sourceHeight = std::uint64_t(source_.height());
    const std::uint64_t start = y * outHeight, end = start + outHeight;
    const auto i = int(start / sourceHeight);
    const std::uint64_t boundary = (i + 1) * sourceHeight;
    const std::uint64_t here = std::min(end, boundary) - start;
    auto add = [&](int outputRow, std::uint64_t weight) {
        if (outputRow < firstScattered_) return;  // written while the rows came in order
        addToOutputPixels(outputRow, weight);
        if (counts) rowWeight_[std::size_t(outputRow)] += weight;
    };
    add(i, here);
    if (end > boundary) add(i + 1, end - boundary);
}

// Adds across_ times weight into the sums of output row outputRow, carrying into the high bits.
void AreaScaler::addToOutputPixels(int outputRow, std::uint64_t weight) {
    const std::size_t offset = std::size_t(outputRow) * std::size_t(out_.width()) * 4;
    std::uint32_t* low = sumsLow_.data() + offset;
    std::uint8_t* high = sumsHigh_.data() + offset;
    for (std::size_t k = 0; k < across_.size(); ++k) {
        const std::uint64_t value = across_[k] * weight;
        const auto part = std::uint32_t(value);
        low[k] += part;
        high[k] = std::uint8_t(high[k] + (value >> 32) + (low[k] < part ? 1 : 0));
    }
}

// Writes the output rows below those written in order from their sums. A row no source row
// reached repeats the one above it.
void AreaScaler::takeScattered() {
    const QRgb opaque = image_.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    const auto width = std::size_t(out_.width());
    const QRgb* above =
        firstScattered_ > 0
            ? reinterpret_cast<const QRgb*>(image_.constScanLine(firstScattered_ - 1))
            : nullptr;
    for (int i = firstScattered_; i < out_.height(); ++i) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(i));
        const std::uint64_t weight = rowWeight_[std::size_t(i)];
        if (weight == 0) {
            if (above) std::copy(above, above + width, line);
            above = above ? line : nullptr;
            continue;
        }
        const Divider divided(weight * std::uint64_t(source_.width()));
        const std::size_t offset = std::size_t(i) * width * 4;
        for (std::size_t j = 0; j < width; ++j) {
            std::uint8_t pixel[4];
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t k = offset + j * 4 + c;
                pixel[c] = std::uint8_t(divided((std::uint64_t(sumsHigh_[k]) << 32) | sumsLow_[k]));
            }
            std::memcpy(line + j, pixel, 4);
            line[j] |= opaque;
        }
        above = line;
    }
}

int AreaScaler::rowsAdded() const { return rowsAdded_; }

QImage AreaScaler::take() {
    if (scattered_)
        takeScattered();
    else if (outputRow_ < out_.height() && outputWeight_ > 0)
        writeRow();
    return std::move(image_);
}

}  // namespace quorvane::pictures
