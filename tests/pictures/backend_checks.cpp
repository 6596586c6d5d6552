/*
 * Makes repeatable test pictures, runs encoded bytes through a backend and scores how well a
 * picture was downscaled. Decoding reads the header first, since the default clip comes from it,
 * and then hands the backend a fresh buffer. Both scores convert to premultiplied ARGB before
 * comparing, which gives the 32-bit pixels that the row casts rely on and weights colour by its
 * alpha.
 */
#include "pictures/backend_checks.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/errors.h"
#include "support/test_pictures.h"

namespace quorvane::pictures::testing {

QImage checkerboard(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// The fixed seed gives the same grain on every run, so measured distances are repeatable.
QImage photoLike(QSize size) {
    QImage image = quorvane::testing::makeTestImage(size);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // One offset from -20 to 20 serves all three channels, so the grain varies brightness.
            // The clamp matters because qRgb keeps only the low 8 bits: 250 + 20 would wrap to 14.
            const int grain = int(random.bounded(41)) - 20;
            auto add = [&](int c) { return std::clamp(c + grain, 0, 255); };
            line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
        }
    }
    return image;
}

// A 4000x3000 picture in a 1017x567 box becomes 756x567. A picture smaller than the box is
// enlarged.
QSize fitted(QSize picture, QSize box) { return picture.scaled(box, Qt::KeepAspectRatio); }

Header headerOf(const Backend& backend, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return backend.readHeader(buffer);
}

QImage decodeBytes(const Backend& backend, const QByteArray& bytes, QSize out, QRect clip) {
    const Header header = headerOf(backend, bytes);
    // The clip is settled before the output size, which falls back to the clip's size.
    if (clip.isNull()) clip = QRect(QPoint(), header.stored);
    if (!out.isValid()) out = clip.size();
    // A second buffer starts at byte 0, wherever reading the header left the first one.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return backend.decode(buffer, header, clip, out);
}

QImage premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Takes two passes, as the means must be complete before distances are measured. A flat picture
// gives 0; an evenly split black and white one gives 127.5.
double spreadFromMean(const QImage& image) {
    const QImage p = premultiplied(image);
    double mean[4] = {};
    for (int y = 0; y < p.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            for (int c = 0; c < 4; ++c) mean[c] += (line[x] >> (8 * c)) & 0xFF;
    }
    for (double& m : mean) m /= double(p.width()) * p.height();
    double spread = 0;
    for (int y = 0; y < p.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            for (int c = 0; c < 4; ++c)
                spread = std::max(spread, std::abs(double((line[x] >> (8 * c)) & 0xFF) - mean[c]));
    }
    return spread;
}

namespace {

// Output cells and the share of source pixel i (of n) in each, for n pixels averaged into m.
struct Share {
    int cell;
    double weight;
};
// The weights reaching one cell add up to 1. For 3 pixels into 2 cells f is 1.5: pixel 0 gives
// cell 0 a weight of 2/3, and pixel 1 gives 1/3 to each cell.
std::vector<std::vector<Share>> shares(int n, int m) {
    const double f = double(n) / m;
    std::vector<std::vector<Share>> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int cell = int(i / f); cell < m && cell * f < i + 1; ++cell) {
            const double w =
                std::min(double(i + 1), (cell + 1) * f) - std::max(double(i), cell * f);
            // Rounding in i / f can start the loop one cell early, where the overlap is zero or
            // negative.
            if (w > 0) all[size_t(i)].push_back({cell, w / f});
        }
    return all;
}

}  // namespace

// Averages each source row across first, then adds it to the output rows it overlaps. The averages
// stay unrounded, so even a perfectly rounded picture can differ by up to 0.5 per channel.
double rmsFromAreaAverage(const QImage& scaled, const QImage& full) {
    const QImage source = premultiplied(full);
    const int w = scaled.width(), h = scaled.height();
    const auto columns = shares(source.width(), w);
    const auto rows = shares(source.height(), h);
    std::vector<double> average(size_t(w) * h * 4), across(size_t(w) * 4);
    for (int sy = 0; sy < source.height(); ++sy) {
        // Without this reset, earlier source rows would be counted again.
        std::fill(across.begin(), across.end(), 0.0);
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        for (int sx = 0; sx < source.width(); ++sx)
            for (const Share& s : columns[size_t(sx)])
                for (int c = 0; c < 4; ++c)
                    across[size_t(s.cell) * 4 + size_t(c)] +=
                        s.weight * ((line[sx] >> (8 * c)) & 0xFF);
        for (const Share& r : rows[size_t(sy)])
            for (size_t i = 0; i < across.size(); ++i)
                average[size_t(r.cell) * w * 4 + i] += r.weight * across[i];
    }
    const QImage got = premultiplied(scaled);
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const double d =
                    ((line[x] >> (8 * c)) & 0xFF) - average[(size_t(y) * w + x) * 4 + size_t(c)];
                sum += d * d;
            }
    }
    return std::sqrt(sum / (double(w) * h * 4));
}

}  // namespace quorvane::pictures::testing
