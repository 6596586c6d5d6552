// The downscaler against an exact floating-point area average, on a checkerboard that must come
// out flat, on a stream of rows that ends early, and on rows in other orders (interlaced passes,
// rows in parts) that must give the same pixels.
#include "pictures/core/area_scaler.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "pictures/backend_checks.h"

namespace quorvane::pictures {
namespace {

QImage scaled(const QImage& source, QSize out, int rows = -1,
              QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    AreaScaler scaler(source.size(), out, format);
    if (rows < 0) rows = source.height();
    for (int y = 0; y < rows; ++y) scaler.addRow(reinterpret_cast<const QRgb*>(source.scanLine(y)));
    EXPECT_EQ(scaler.rowsAdded(), std::min(rows, source.height()));
    return scaler.take();
}

// The overlap of [a0, a1) and [b0, b1).
double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// Channel c (0 blue .. 3 alpha) of output pixel (x, y): every source pixel weighted by the area
// it shares with the output pixel, divided by the output pixel's area.
double exactAverage(const QImage& source, QSize out, int x, int y, int c) {
    const double fx = double(source.width()) / out.width();
    const double fy = double(source.height()) / out.height();
    double sum = 0;
    for (int sy = int(y * fy); sy < std::min(source.height(), int(std::ceil((y + 1) * fy))); ++sy) {
        const double wy = overlap(sy, sy + 1, y * fy, (y + 1) * fy);
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        for (int sx = int(x * fx); sx < std::min(source.width(), int(std::ceil((x + 1) * fx)));
             ++sx)
            sum += wy * overlap(sx, sx + 1, x * fx, (x + 1) * fx) * ((line[sx] >> (8 * c)) & 0xFF);
    }
    return sum / (fx * fy);
}

QImage randomPremultiplied(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = int(random.bounded(256));
            line[x] = qRgba(int(random.bounded(alpha + 1)), int(random.bounded(alpha + 1)),
                            int(random.bounded(alpha + 1)), alpha);
        }
    }
    return image;
}

TEST(AreaScalerTest, EveryPixelIsTheExactAreaAverageOfWhatItCovers) {
    const struct {
        QSize source, out;
    } cases[] = {
        {{10, 10}, {10, 10}},      // unchanged
        {{64, 48}, {8, 6}},        // whole blocks
        {{97, 61}, {13, 7}},       // fractional overlaps on both axes
        {{50, 40}, {49, 39}},      // almost every source pixel split between two outputs
        {{37, 23}, {1, 1}},        // everything into one pixel
        {{1, 30}, {1, 4}},         // a single column
        {{300, 2}, {7, 1}},        // a single output row
        {{5, 1030}, {3, 2}},       // 515 source rows in each output row: more than a 16-bit lane
                                   // holds, so they are summed across on the way
        {{2000, 30}, {756, 11}},   // under 3:1, as a GIF fitted into the full view
        {{2, 65535}, {1, 65534}},  // row weights up to the largest the sides allow
    };
    for (const auto& c : cases) {
        const QImage source = randomPremultiplied(c.source, quint32(c.source.width() * 131 + 7));
        const QImage out = scaled(source, c.out);
        ASSERT_EQ(out.size(), c.out);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        double worst = 0;
        for (int y = 0; y < c.out.height(); ++y)
            for (int x = 0; x < c.out.width(); ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const int got = int((out.pixel(x, y) >> (8 * ch)) & 0xFF);
                    worst = std::max(worst, std::abs(got - exactAverage(source, c.out, x, y, ch)));
                }
        // Rounded to the nearest level, nothing more.
        EXPECT_LE(worst, 0.5 + 1e-9) << c.source.width() << "x" << c.source.height() << " -> "
                                     << c.out.width() << "x" << c.out.height();
    }
}

const QRgb* rowOf(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

// The area average in whole numbers, rounded half up: source pixel sx spans
// [sx * out, (sx + 1) * out) and output pixel x spans [x * source, (x + 1) * source) on each
// axis, so every overlap is a whole number and so is every sum.
QImage integerAverage(const QImage& source, QSize out) {
    const auto overlapOf = [](std::int64_t i, std::int64_t iLength, std::int64_t o,
                              std::int64_t oLength) {
        return std::max<std::int64_t>(
            0, std::min((i + 1) * iLength, (o + 1) * oLength) - std::max(i * iLength, o * oLength));
    };
    const std::int64_t total = std::int64_t(source.width()) * source.height();
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            std::int64_t sums[4] = {0, 0, 0, 0};
            // Only the source pixels that output pixel (x, y) overlaps.
            const int sx0 = int(std::int64_t(x) * source.width() / out.width());
            const int sy0 = int(std::int64_t(y) * source.height() / out.height());
            const int sx1 = int((std::int64_t(x + 1) * source.width() - 1) / out.width());
            const int sy1 = int((std::int64_t(y + 1) * source.height() - 1) / out.height());
            for (int sy = sy0; sy <= sy1; ++sy) {
                const std::int64_t wy = overlapOf(sy, out.height(), y, source.height());
                for (int sx = sx0; sx <= sx1; ++sx) {
                    const std::int64_t w = wy * overlapOf(sx, out.width(), x, source.width());
                    for (int c = 0; c < 4; ++c)
                        sums[c] += w * ((rowOf(source, sy)[sx] >> (8 * c)) & 0xFF);
                }
            }
            QRgb pixel = 0;
            for (int c = 0; c < 4; ++c) pixel |= QRgb((sums[c] + total / 2) / total) << (8 * c);
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = pixel;
        }
    return image;
}

TEST(AreaScalerTest, EveryPixelIsTheAverageInWholeNumbersRoundedHalfUp) {
    // Odd sizes, ratios just below 1 (most rows and columns shared by two output pixels), about
    // 1:2, and whole and fractional ratios well above; last, rows of weight 2^23 (the source's
    // pixel count), the most that the 32-bit path takes, and just above it.
    const struct {
        QSize source, out;
    } cases[] = {
        {{2, 1}, {1, 1}},          {{3, 3}, {2, 2}},       {{7, 5}, {6, 4}},
        {{33, 17}, {32, 16}},      {{101, 77}, {100, 76}}, {{960, 540}, {841, 473}},
        {{257, 9}, {255, 8}},      {{63, 47}, {32, 24}},   {{64, 48}, {32, 24}},
        {{65, 49}, {32, 24}},      {{97, 61}, {13, 7}},    {{1000, 3}, {999, 1}},
        {{1, 40}, {1, 39}},        {{40, 1}, {39, 1}},     {{4096, 2048}, {4095, 3}},
        {{4097, 2048}, {4095, 3}},
    };
    for (const auto& c : cases) {
        const QImage source = randomPremultiplied(c.source, quint32(c.source.width() * 17 + 3));
        EXPECT_EQ(testing::maxDifference(scaled(source, c.out), integerAverage(source, c.out)), 0)
            << c.source.width() << "x" << c.source.height() << " -> " << c.out.width() << "x"
            << c.out.height();
    }
}

TEST(AreaScalerTest, HundredsOfBrightPixelsInAnOutputPixelDoNotOverflow) {
    // 600 white pixels per output column, or 600 white rows per output row: more than 16-bit
    // sums can hold.
    for (const QSize source : {QSize(1800, 2), QSize(2, 1800)}) {
        QImage white(source, QImage::Format_ARGB32_Premultiplied);
        white.fill(0xFFFFFFFFu);
        const QSize out = source / 600;
        const QImage scaledWhite = scaled(white, out.expandedTo({1, 1}));
        for (int y = 0; y < scaledWhite.height(); ++y)
            for (int x = 0; x < scaledWhite.width(); ++x)
                EXPECT_EQ(scaledWhite.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST(AreaScalerTest, AnExactHalfRoundsUpAndAHairBelowOverManyPixelsRoundsDown) {
    // Two pixels of 200 and 201 make 200.5 in every channel.
    QImage pair(2, 1, QImage::Format_ARGB32_Premultiplied);
    pair.setPixel(0, 0, qRgba(200, 200, 200, 200));
    pair.setPixel(1, 0, qRgba(201, 201, 201, 201));
    EXPECT_EQ(scaled(pair, {1, 1}).pixel(0, 0), qRgba(201, 201, 201, 201));

    // 196611 pixels, 98305 of them 201 and the rest 200: the mean is 200.4999975, within
    // 2.6e-6 of where rounding turns; the division must still see it below.
    const int count = 196611;
    QImage column(1, count, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < count; ++y) {
        const int v = y < count / 2 ? 201 : 200;
        column.setPixel(0, y, qRgba(v, v, v, v));
    }
    EXPECT_EQ(scaled(column, {1, 1}).pixel(0, 0), qRgba(200, 200, 200, 200));
}

TEST(AreaScalerTest, OnePixelCheckerboardComesOutFlat) {
    // At ratios that are not whole numbers, a sampling or two-tap filter shows moiré here.
    for (const QSize out : {QSize(337, 233), QSize(1017, 567), QSize(1999, 1499)}) {
        QImage board(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < board.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(board.scanLine(y));
            for (int x = 0; x < board.width(); ++x)
                line[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        }
        const QImage flat = scaled(board, out, -1, QImage::Format_RGB32);
        int lowest = 255, highest = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                lowest = std::min(lowest, qGreen(flat.pixel(x, y)));
                highest = std::max(highest, qGreen(flat.pixel(x, y)));
            }
        EXPECT_GE(lowest, 127 - 3) << out.width();
        EXPECT_LE(highest, 128 + 3) << out.width();
    }
}

TEST(AreaScalerTest, StreamThatEndsEarlyFillsTheRowsItReached) {
    // 35 white rows of 100 reach output rows 0..3 of 10; row 3 only through its first half.
    QImage white(8, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xFFFFFFFFu);
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage out = scaled(white, QSize(4, 10), 35, format);
        ASSERT_EQ(out.format(), format);
        for (int y = 0; y < 10; ++y) {
            const QRgb expected = y <= 3                           ? 0xFFFFFFFFu
                                  : format == QImage::Format_RGB32 ? 0xFF000000u
                                                                   : 0u;
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(x, y), expected) << "row " << y;
        }
    }
    // Rows beyond the source's height change nothing.
    AreaScaler scaler(QSize(8, 2), QSize(4, 1));
    const std::vector<QRgb> row(8, 0xFFFFFFFFu), black(8, 0xFF000000u);
    scaler.addRow(row.data());
    scaler.addRow(row.data());
    scaler.addRow(black.data());
    EXPECT_EQ(scaler.rowsAdded(), 2);
    EXPECT_EQ(scaler.take().pixel(0, 0), 0xFFFFFFFFu);
}

TEST(AreaScalerTest, AtItsOwnSizeRowsPassUnchangedAndOpaqueOutputIsOpaque) {
    const QImage source = randomPremultiplied({9, 12}, 5);
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        SCOPED_TRACE(format == QImage::Format_RGB32 ? "opaque" : "alpha");
        const QImage out = scaled(source, source.size(), 7, format);  // ends after 7 rows
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb opaque = format == QImage::Format_RGB32 ? 0xFF000000u : 0u;
                const QRgb expected = y < 7 ? rowOf(source, y)[x] | opaque : opaque;
                ASSERT_EQ(rowOf(out, y)[x], expected) << x << "," << y;  // as stored
            }
        // Rows from the top, then the rest from the bottom up.
        AreaScaler mixed(source.size(), source.size(), format);
        for (int y = 0; y < 5; ++y) mixed.addRow(rowOf(source, y));
        for (int y = source.height() - 1; y >= 5; --y) mixed.addRow(y, rowOf(source, y));
        EXPECT_EQ(testing::maxDifference(mixed.take(), scaled(source, source.size(), -1, format)),
                  0);
    }
}

// The rows of a GIF's four interlaced passes, in the order they are stored.
std::vector<int> gifPassOrder(int height) {
    std::vector<int> order;
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

TEST(AreaScalerTest, RowsInAnyOrderOrInPartsGiveTheSamePixelsAsFromTheTop) {
    const struct {
        QSize source, out;
    } sizes[] = {
        {{10, 10}, {10, 10}}, {{97, 61}, {13, 7}},     {{50, 40}, {49, 39}},
        {{5, 1030}, {3, 2}},  {{2000, 30}, {756, 11}}, {{37, 23}, {1, 1}},
    };
    using Feed = std::function<void(AreaScaler&, const QImage&)>;
    const struct {
        const char* name;
        Feed feed;
    } orders[] = {
        {"bottom up",
         [](AreaScaler& s, const QImage& in) {
             for (int y = in.height() - 1; y >= 0; --y) s.addRow(y, rowOf(in, y));
         }},
        {"GIF passes",
         [](AreaScaler& s, const QImage& in) {
             for (const int y : gifPassOrder(in.height())) s.addRow(y, rowOf(in, y));
         }},
        {"shuffled, some twice",
         [](AreaScaler& s, const QImage& in) {
             std::vector<int> order(size_t(in.height()));
             std::iota(order.begin(), order.end(), 0);
             std::shuffle(order.begin(), order.end(), std::mt19937(7));
             for (const int y : order) s.addRow(y, rowOf(in, y));
             for (int y = 0; y < in.height(); y += 3) s.addRow(y, rowOf(in, y));  // ignored
         }},
        {"Adam7 passes in parts",
         [](AreaScaler& s, const QImage& in) {
             constexpr int kX[] = {0, 4, 0, 2, 0, 1, 0}, kDx[] = {8, 8, 4, 4, 2, 2, 1};
             constexpr int kY[] = {0, 0, 4, 0, 2, 0, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
             std::vector<QRgb> part(size_t(in.width()));
             for (int pass = 0; pass < 7; ++pass)
                 for (int y = kY[pass]; y < in.height(); y += kDy[pass]) {
                     std::fill(part.begin(), part.end(), 0u);
                     for (int x = kX[pass]; x < in.width(); x += kDx[pass])
                         part[size_t(x)] = rowOf(in, y)[x];
                     s.addRowPart(y, part.data());
                 }
         }},
    };
    for (const auto& size : sizes) {
        const QImage source = randomPremultiplied(size.source, quint32(size.source.height() + 3));
        for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            const QImage expected = scaled(source, size.out, -1, format);
            for (const auto& order : orders) {
                AreaScaler scaler(size.source, size.out, format);
                order.feed(scaler, source);
                EXPECT_EQ(scaler.rowsAdded(), size.source.height());
                const QImage got = scaler.take();
                EXPECT_EQ(got.format(), format);
                EXPECT_EQ(testing::maxDifference(got, expected), 0)
                    << order.name << ", " << size.source.width() << "x" << size.source.height()
                    << " -> " << size.out.width() << "x" << size.out.height() << ", "
                    << (format == QImage::Format_RGB32 ? "opaque" : "alpha");
            }
        }
    }
}

TEST(AreaScalerTest, WhiteRowsFromTheBottomSumPastThirtyTwoBits) {
    // 20 million white pixels: an output pixel's sums reach 255 * 20e6, beyond 2^32.
    const QSize source(5000, 4000);
    const std::vector<QRgb> white(size_t(source.width()), 0xFFFFFFFFu);
    AreaScaler scaler(source, QSize(3, 2));
    for (int y = source.height() - 1; y >= 0; --y) scaler.addRow(y, white.data());
    const QImage out = scaler.take();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            EXPECT_EQ(out.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(AreaScalerTest, InterlacedStreamThatEndsEarlyRepeatsTheRowsThatCame) {
    // Rows of 16 levels; the first two GIF passes (rows 0, 8, 4, 12) arrive before the file ends.
    QImage rows(3, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x) rows.setPixel(x, y, qRgb(y * 10, 0, 0));
    const std::vector<int> order = gifPassOrder(rows.height());
    {
        SCOPED_TRACE("unscaled: each row repeats the last one above that came");
        AreaScaler scaler(rows.size(), rows.size());
        for (int i = 0; i < 4; ++i) scaler.addRow(order[size_t(i)], rowOf(rows, order[size_t(i)]));
        const QImage out = scaler.take();
        for (int y = 0; y < 16; ++y) EXPECT_EQ(qRed(out.pixel(1, y)), (y / 4) * 40) << y;
    }
    {
        SCOPED_TRACE("halved: an output row is the average of the rows of it that came");
        AreaScaler scaler(rows.size(), QSize(3, 8));
        for (int i = 0; i < 4; ++i) scaler.addRow(order[size_t(i)], rowOf(rows, order[size_t(i)]));
        const QImage out = scaler.take();
        for (int y = 0; y < 8; ++y) EXPECT_EQ(qRed(out.pixel(1, y)), (y / 2) * 40) << y;
    }
}

}  // namespace
}  // namespace quorvane::pictures
