#include "pictures/area_scaler.h"

#include <algorithm>
#include <cstring>

namespace quorvane::pictures {

namespace {

// The loops over whole rows, apart so that their arrays are known not to overlap (a row is the
// caller's, and QRgb is the sums' type): the compiler then does several pixels at once, about
// four times as fast as before in a profile.

void sumDown(const QRgb* __restrict row, std::uint32_t* __restrict blueRed,
             std::uint32_t* __restrict greenAlpha, int width) {
    for (int x = 0; x < width; ++x) {
        blueRed[x] += row[x] & 0x00FF00FF;
        greenAlpha[x] += (row[x] >> 8) & 0x00FF00FF;
    }
}

void addWeighted(const std::uint32_t* __restrict sums, std::uint64_t* __restrict to,
                 std::size_t count, std::uint64_t weight) {
    for (std::size_t i = 0; i < count; ++i) to[i] += sums[i] * weight;
}

}  // namespace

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
    rowSums_.assign(out.width() * 4, 0);
    outputSums_.assign(out.width() * 4, 0);
    blueRed_.assign(source.width(), 0);
    greenAlpha_.assign(source.width(), 0);
}

void AreaScaler::addRow(const QRgb* row) {
    if (rowsAdded_ >= source_.height() || outputRow_ >= out_.height()) return;
    const auto outHeight = std::uint64_t(out_.height());
    const auto sourceHeight = std::uint64_t(source_.height());
    const std::uint64_t start = rowsAdded_ * outHeight, end = start + outHeight;
    const std::uint64_t boundary = (outputRow_ + 1) * sourceHeight;
    const std::uint64_t here = std::min(end, boundary) - start;
    ++rowsAdded_;
    outputWeight_ += here;

    if (end <= boundary) {
        // The row lies wholly inside the output row: its pixels are summed down the columns,
        // and across only once the output row is written or the lanes are full.
        sumDown(row, blueRed_.data(), greenAlpha_.data(), source_.width());
        ++wholeRows_;
        if (end == boundary)
            emitRow();
        else if (wholeRows_ == kLaneRows)
            columnsAcross();
        return;
    }

    // The row is shared by two output rows.
    across(row);
    addWeighted(rowSums_.data(), outputSums_.data(), outputSums_.size(), here);
    emitRow();  // which clears the sums for the next output row
    const std::uint64_t rest = end - boundary;
    if (rest > 0 && outputRow_ < out_.height()) {
        addWeighted(rowSums_.data(), outputSums_.data(), outputSums_.size(), rest);
        outputWeight_ = rest;
    }
}

void AreaScaler::across(const QRgb* row) {
    // Across: each output column gets the sum of its source pixels times their overlap. All but
    // the last of the pixels that start in a column lie wholly inside it and count in full; the
    // last may reach into the next column and share its weight with it.
    const std::uint32_t full = out_.width();
    std::uint32_t* sums = rowSums_.data();
    std::uint32_t carry[4] = {0, 0, 0, 0};
    for (int j = 0; j < out_.width(); ++j) {
        const int end = columnStart_[j + 1], last = end - 1;
        const bool split = columnWeight_[last] < full;
        const int inside = split ? last : end;
        std::uint32_t unit[4] = {0, 0, 0, 0};
        for (int x = columnStart_[j]; x < inside;) {
            // Two channels per word in 16-bit lanes, which 256 pixels cannot overflow.
            const int stop = std::min(inside, x + 256);
            std::uint32_t blueRed = 0, greenAlpha = 0;
            for (; x < stop; ++x) {
                blueRed += row[x] & 0x00FF00FF;
                greenAlpha += (row[x] >> 8) & 0x00FF00FF;
            }
            unit[0] += blueRed & 0xFFFF, unit[2] += blueRed >> 16;
            unit[1] += greenAlpha & 0xFFFF, unit[3] += greenAlpha >> 16;
        }
        std::uint32_t* s = sums + j * 4;
        for (int c = 0; c < 4; ++c) s[c] = unit[c] * full + carry[c];
        if (split) {
            const QRgb p = row[last];
            const std::uint32_t a = columnWeight_[last], b = full - a;
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t v = (p >> (8 * c)) & 0xFF;
                s[c] += v * a;
                carry[c] = v * b;
            }
        } else {
            std::fill(carry, carry + 4, 0);
        }
    }
}

// Writes the output row being filled, its sums divided by the weight it has had, and starts the
// next one.
void AreaScaler::emitRow() {
    if (outputWeight_ > 0) {
        columnsAcross();
        const std::uint64_t total = outputWeight_ * std::uint64_t(source_.width());
        // Each sum is divided by the total, rounded, by multiplying with the total's reciprocal:
        // far quicker than dividing. The product is off by at most 2^-44 for a quotient below
        // 256, and the nudge of 2^-34 lifts it over that, yet stays below 1/total (total is at
        // most the source's pixel count, below 2^32), the least distance of an inexact quotient
        // from the next whole number, so the truncation gives exactly the rounded quotient.
        constexpr double kNudge = 1.0 / (std::uint64_t(1) << 34);
        const double reciprocal = 1.0 / double(total);
        const auto half = std::int64_t(total / 2);
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(outputRow_));
        const bool opaque = image_.format() == QImage::Format_RGB32;
        for (int j = 0; j < out_.width(); ++j) {
            const std::uint64_t* s = outputSums_.data() + j * 4;
            auto channel = [&](int i) {
                return std::uint32_t(double(std::int64_t(s[i]) + half) * reciprocal + kNudge);
            };
            const std::uint32_t alpha = opaque ? 0xFF : channel(3);
            line[j] = channel(0) | channel(1) << 8 | channel(2) << 16 | alpha << 24;
        }
    }
    std::fill(outputSums_.begin(), outputSums_.end(), 0);
    outputWeight_ = 0;
    ++outputRow_;
}

// Adds the column sums of the whole rows across into the output row, each row at its full
// weight, and clears them.
void AreaScaler::columnsAcross() {
    if (wholeRows_ == 0) return;
    const std::uint64_t full = out_.width(), outHeight = out_.height();
    const std::uint32_t* blueRed = blueRed_.data();
    const std::uint32_t* greenAlpha = greenAlpha_.data();
    auto add = [&](int x, std::uint64_t* total, std::uint64_t weight) {
        total[0] += (blueRed[x] & 0xFFFF) * weight, total[2] += (blueRed[x] >> 16) * weight;
        total[1] += (greenAlpha[x] & 0xFFFF) * weight, total[3] += (greenAlpha[x] >> 16) * weight;
    };
    std::uint64_t carry[4] = {0, 0, 0, 0};
    for (int j = 0; j < out_.width(); ++j) {
        const int end = columnStart_[j + 1], last = end - 1;
        const bool split = columnWeight_[last] < full;
        const int inside = split ? last : end;
        std::uint64_t total[4] = {0, 0, 0, 0};
        for (int x = columnStart_[j]; x < inside; ++x) add(x, total, 1);
        for (int c = 0; c < 4; ++c) total[c] = total[c] * full + carry[c];
        std::fill(carry, carry + 4, 0);
        if (split) {
            add(last, total, columnWeight_[last]);
            add(last, carry, full - columnWeight_[last]);
        }
        for (int c = 0; c < 4; ++c) outputSums_[std::size_t(j) * 4 + c] += total[c] * outHeight;
    }
    std::fill(blueRed_.begin(), blueRed_.end(), 0);
    std::fill(greenAlpha_.begin(), greenAlpha_.end(), 0);
    wholeRows_ = 0;
}

int AreaScaler::rowsAdded() const { return rowsAdded_; }

QImage AreaScaler::take() {
    if (outputRow_ < out_.height() && outputWeight_ > 0) emitRow();
    return std::move(image_);
}

}  // namespace quorvane::pictures
