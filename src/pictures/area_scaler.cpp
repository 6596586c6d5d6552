#include "pictures/area_scaler.h"

#include <algorithm>
#include <cstring>

namespace quorvane::pictures {

// In units where a source pixel is `out` long and an output pixel `source` long, source pixel i
// spans [i*out, (i+1)*out) and output pixel j spans [j*source, (j+1)*source). Since out is
// no longer than source, a source pixel overlaps one output pixel or two neighbours.

AreaScaler::AreaScaler(QSize source, QSize out, QImage::Format format)
    : source_(source), out_(out), image_(out, format) {
    image_.fill(format == QImage::Format_RGB32 ? 0xFF000000u : 0u);
    const auto sourceWidth = std::uint64_t(source.width());
    const auto outWidth = std::uint64_t(out.width());
    columnOut_.resize(source.width());
    columnWeight_.resize(source.width());
    for (int x = 0; x < source.width(); ++x) {
        const std::uint64_t start = x * outWidth, end = start + outWidth;
        const auto j = std::uint64_t(start / sourceWidth);
        columnOut_[x] = int(j);
        columnWeight_[x] = std::uint32_t(std::min(end, (j + 1) * sourceWidth) - start);
    }
    // One more column, for the spill of the last source pixel, which always has weight 0.
    rowSums_.assign((out.width() + 1) * 4, 0);
    outputSums_.assign(out.width() * 4, 0);
}

void AreaScaler::addRow(const QRgb* row) {
    if (rowsAdded_ >= source_.height() || outputRow_ >= out_.height()) return;

    // Across: each output column gets the sum of its source pixels times their overlap.
    std::fill(rowSums_.begin(), rowSums_.end(), 0);
    const std::uint32_t full = out_.width();
    std::uint32_t* sums = rowSums_.data();
    for (int x = 0; x < source_.width(); ++x) {
        const QRgb p = row[x];
        const std::uint32_t a = columnWeight_[x], b = full - a;
        std::uint32_t* s = sums + columnOut_[x] * 4;
        const std::uint32_t c0 = p & 0xFF, c1 = (p >> 8) & 0xFF, c2 = (p >> 16) & 0xFF,
                            c3 = p >> 24;
        s[0] += c0 * a, s[1] += c1 * a, s[2] += c2 * a, s[3] += c3 * a;
        s[4] += c0 * b, s[5] += c1 * b, s[6] += c2 * b, s[7] += c3 * b;
    }

    // Down: the row's overlap with the output row being filled, and the rest with the next.
    const auto outHeight = std::uint64_t(out_.height());
    const auto sourceHeight = std::uint64_t(source_.height());
    const std::uint64_t start = rowsAdded_ * outHeight, end = start + outHeight;
    const std::uint64_t boundary = (outputRow_ + 1) * sourceHeight;
    const std::uint64_t here = std::min(end, boundary) - start;
    const std::size_t n = outputSums_.size();
    for (std::size_t i = 0; i < n; ++i) outputSums_[i] += std::uint64_t(sums[i]) * here;
    outputWeight_ += here;
    if (end >= boundary) {
        emitRow();
        const std::uint64_t rest = end - boundary;
        if (rest > 0 && outputRow_ < out_.height()) {
            for (std::size_t i = 0; i < n; ++i) outputSums_[i] = std::uint64_t(sums[i]) * rest;
            outputWeight_ = rest;
        }
    }
    ++rowsAdded_;
}

// Writes the output row being filled, its sums divided by the weight it has had, and starts the
// next one.
void AreaScaler::emitRow() {
    if (outputWeight_ > 0) {
        const std::uint64_t total = outputWeight_ * std::uint64_t(source_.width());
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(outputRow_));
        const bool opaque = image_.format() == QImage::Format_RGB32;
        for (int j = 0; j < out_.width(); ++j) {
            const std::uint64_t* s = outputSums_.data() + j * 4;
            auto channel = [&](int i) { return std::uint32_t((s[i] + total / 2) / total); };
            const std::uint32_t alpha = opaque ? 0xFF : channel(3);
            line[j] = channel(0) | channel(1) << 8 | channel(2) << 16 | alpha << 24;
        }
    }
    std::fill(outputSums_.begin(), outputSums_.end(), 0);
    outputWeight_ = 0;
    ++outputRow_;
}

int AreaScaler::rowsAdded() const { return rowsAdded_; }

QImage AreaScaler::take() {
    if (outputRow_ < out_.height() && outputWeight_ > 0) emitRow();
    return std::move(image_);
}

}  // namespace quorvane::pictures
