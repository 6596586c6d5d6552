// The TIFF sample converter on rows built here: bits packed from the high bit at odd offsets,
// signed and float samples, planes, alpha of either kind, min-is-white and palettes, and rows
// too short for the pixels asked for.
#include "pictures/formats/tiff/tiff_samples.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstring>
#include <vector>

namespace quorvane::pictures::tiff {
namespace {

std::vector<uint8_t> native16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}
std::vector<uint8_t> nativeFloats(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

TEST(TiffSamplesTest, RowsConvertToTheLevelsOfTheirSamples) {
    SampleLayout grey12;
    grey12.bits = 12;
    SampleLayout signed16 = grey12;
    signed16.bits = 16;
    signed16.kind = SampleKind::Signed;
    SampleLayout half = signed16;
    half.kind = SampleKind::Float;
    SampleLayout ranged = half;
    ranged.bits = 32;
    ranged.low = -1, ranged.high = 3;
    SampleLayout white1;
    white1.bits = 1;
    white1.colours = Colours::InvertedGrey;
    SampleLayout planarRgba10;
    planarRgba10.bits = 10;
    planarRgba10.samples = 4;
    planarRgba10.planar = true;
    planarRgba10.colours = Colours::Rgb;
    planarRgba10.alpha = 3;
    SampleLayout associated = grey12;
    associated.bits = 8;
    associated.samples = 3;  // grey, an extra sample not shown, alpha
    associated.alpha = 2;
    associated.associatedAlpha = true;
    SampleLayout palette3;
    palette3.bits = 3;
    palette3.colours = Colours::Palette;
    palette3.palette = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)};

    const struct {
        const char* name;
        const SampleLayout& layout;
        std::vector<std::vector<uint8_t>> planes;
        int first;
        std::vector<QRgb> expected;
    } cases[] = {
        // 0x000, 0xFFF, 0x800, 0x7FF, 0x123 packed two to three bytes, from the second pixel
        {"12-bit grey",
         grey12,
         {{0x00, 0x0F, 0xFF, 0x80, 0x07, 0xFF, 0x12, 0x30}},
         1,
         {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(127, 127, 127), qRgb(18, 18, 18)}},
        {"signed 16-bit grey: offset by half the range",
         signed16,
         {native16({0x8000, 0xFFFF, 0, 0x7FFF})},
         0,
         {qRgb(0, 0, 0), qRgb(127, 127, 127), qRgb(128, 128, 128), qRgb(255, 255, 255)}},
        {"16-bit float grey: 0 to 1, clamped",
         half,
         {native16({0x3C00, 0x3800, 0xBC00, 0x7E00, 0x7C00, 0x0001})},
         0,
         {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(0, 0, 0), qRgb(0, 0, 0),
          qRgb(255, 255, 255), qRgb(0, 0, 0)}},
        {"32-bit float grey from -1 to 3",
         ranged,
         {nativeFloats({-1, 1, 3, 7, -5})},
         1,
         {qRgb(128, 128, 128), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)}},
        {"1-bit min-is-white, from the sixth bit",
         white1,
         {{0x05, 0x80}},
         5,
         {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)}},
        // Planes of 10-bit samples: R 1023, 0; G 0, 1023; B 1023, 1023; A 1023, 0 (unassociated)
        {"10-bit planar RGBA",
         planarRgba10,
         {{0xFF, 0xC0, 0x00}, {0x00, 0x3F, 0xF0}, {0xFF, 0xFF, 0xF0}, {0xFF, 0xC0, 0x00}},
         0,
         {qRgba(255, 0, 255, 255), 0}},
        {"associated alpha, an extra sample ignored, colour clamped to alpha",
         associated,
         {{200, 9, 100, 50, 9, 255, 30, 9, 60}},
         0,
         {qRgba(100, 100, 100, 100), qRgba(50, 50, 50, 255), qRgba(30, 30, 30, 60)}},
        {"3-bit palette, an index past it black",
         palette3,
         {{0b00100001, 0b01110000}},
         0,
         {qRgb(4, 5, 6), qRgb(1, 2, 3), qRgb(7, 8, 9), 0xFF000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(supported(c.layout));
        const SampleConverter converter(c.layout);
        std::vector<std::span<const uint8_t>> planes(c.planes.begin(), c.planes.end());
        std::vector<QRgb> out(c.expected.size());
        ASSERT_TRUE(converter.convert(planes, c.first, int(out.size()), out.data()));
        EXPECT_EQ(out, c.expected);
        // One pixel more than the rows hold is refused, and nothing written.
        std::vector<QRgb> longer(out.size() + 8, 0x12345678);
        const int beyond = int(c.planes[0].size() * 8 / c.layout.bits) + 1 - c.first;
        EXPECT_FALSE(converter.convert(planes, c.first, beyond, longer.data()));
        EXPECT_EQ(longer[0], 0x12345678u);
    }
}

TEST(TiffSamplesTest, LayoutsOutsideTheSupportedOnesAreRefused) {
    auto layout = [](auto change) {
        SampleLayout l;
        change(l);
        return l;
    };
    EXPECT_FALSE(supported(layout([](SampleLayout& l) { l.bits = 17; })));
    EXPECT_FALSE(supported(layout([](SampleLayout& l) { l.bits = 0; })));
    EXPECT_FALSE(supported(layout([](SampleLayout& l) { l.kind = SampleKind::Float; })));
    EXPECT_FALSE(supported(layout(
        [](SampleLayout& l) { l.kind = SampleKind::Float, l.bits = 32, l.low = 2, l.high = 1; })));
    EXPECT_FALSE(supported(layout([](SampleLayout& l) { l.colours = Colours::Rgb; })));
    EXPECT_FALSE(supported(layout([](SampleLayout& l) { l.alpha = 0; })));
    EXPECT_FALSE(
        supported(layout([](SampleLayout& l) { l.colours = Colours::Palette, l.bits = 12; })));
    EXPECT_TRUE(supported(layout([](SampleLayout& l) { l.samples = 2, l.alpha = 1; })));
}

}  // namespace
}  // namespace quorvane::pictures::tiff
