// The downscaler alone: a 24 MP picture's rows averaged into the main window's and the full
// view's size, from the top (as most pictures stream) and in a GIF's four interlaced passes;
// and from the top, a full-HD animation frame into the main window and a 1920 x 1080 photo that
// libjpeg decoded at half its size into the full view (a ratio close to 1).
#include "pictures/core/area_scaler.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <vector>

namespace {

using quorvane::pictures::AreaScaler;

const QSize kSource(6000, 4000);

// Rows of a photo-like grain: every row differs, as a decoder's would.
const std::vector<QRgb>& sourcePixels() {
    static const std::vector<QRgb> pixels = [] {
        std::vector<QRgb> p(size_t(kSource.width()) * size_t(kSource.height()));
        quint32 state = 12345;
        for (QRgb& pixel : p) {
            state = state * 1664525u + 1013904223u;
            pixel = 0xFF000000u | (state >> 8);
        }
        return p;
    }();
    return pixels;
}

const QRgb* row(int y) { return sourcePixels().data() + size_t(y) * size_t(kSource.width()); }

// Arguments: the output's width and height, then the source's (the top left of the 24 MP
// picture).
void fromTheTop(benchmark::State& state) {
    const QSize out(int(state.range(0)), int(state.range(1)));
    const QSize source(int(state.range(2)), int(state.range(3)));
    sourcePixels();
    for (auto _ : state) {
        AreaScaler scaler(source, out, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y) scaler.addRow(row(y));
        benchmark::DoNotOptimize(scaler.take());
    }
}

void interlaced(benchmark::State& state) {
    const QSize out(int(state.range(0)), int(state.range(1)));
    sourcePixels();
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (auto _ : state) {
        AreaScaler scaler(kSource, out, QImage::Format_RGB32);
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < kSource.height(); y += kStep[pass])
                scaler.addRow(y, row(y));
        benchmark::DoNotOptimize(scaler.take());
    }
}

}  // namespace

BENCHMARK(fromTheTop)
    ->Args({337, 233, 6000, 4000})
    ->Args({850, 567, 6000, 4000})
    ->Args({337, 190, 1920, 1080})
    ->Args({841, 473, 960, 540})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(interlaced)->Args({337, 233})->Args({850, 567})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
