// The TIFF sample converter over any layout and rows: the first bytes choose the layout and the
// pixels asked for, the rest are the planes. Rows too short are refused, never read past.
#include <QRgb>
#include <span>
#include <vector>

#include "pictures/formats/tiff/tiff_samples.h"

using namespace quorvane::pictures::tiff;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    SampleLayout layout;
    layout.bits = data[0] % 33;
    layout.kind = SampleKind(data[1] % 3);
    layout.samples = 1 + data[2] % 6;
    layout.planar = (data[1] & 0x80) != 0;
    layout.colours = Colours(data[3] % 4);
    layout.alpha = int(data[3] >> 2 & 7) - 1;
    layout.associatedAlpha = (data[3] & 0x20) != 0;
    layout.low = -double(data[4] & 0x0F);
    layout.high = double(data[4] >> 4);
    for (int i = 0; i < (data[2] >> 3); ++i) layout.palette.push_back(qRgb(i, i, i));
    if (!supported(layout)) return 0;
    const SampleConverter converter(layout);
    const int first = data[5] % 16, count = data[5] / 16 * 3;
    // The rest split into as many planes as the layout has, each a copy of its own.
    const size_t planeCount = layout.planar ? size_t(layout.samples) : 1;
    const size_t rest = size - 6, each = rest / planeCount;
    std::vector<std::vector<uint8_t>> planes;
    for (size_t p = 0; p < planeCount; ++p)
        planes.emplace_back(data + 6 + p * each, data + 6 + (p + 1) * each);
    std::vector<std::span<const uint8_t>> spans(planes.begin(), planes.end());
    std::vector<QRgb> out(static_cast<size_t>(count));
    converter.convert(spans, first, count, out.data());
    return 0;
}
