#pragma once
// TIFF samples as the file stores them, after decompression, to 8-bit premultiplied ARGB pixels:
// integers of 1 to 16 bits (unsigned or signed), 16- and 32-bit floats, contiguous or one plane a
// sample, grey (either way up), RGB or palette colours, with or without alpha. No libtiff here:
// the backend decodes strips and tiles and hands their rows over.
//
// Integers are stretched from their range to 0..255 with rounding. A signed sample has its sign
// bit flipped first, which adds half its range: the most negative value is black, 0 is mid grey.
// Floats are shown from `low` (0) to `high` (255), clamped; alpha in floats from 0 to 1.

#include <QRgb>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvane::pictures::tiff {

enum class SampleKind { Unsigned, Signed, Float };
enum class Colours { Grey, InvertedGrey, Rgb, Palette };

struct SampleLayout {
    int bits = 8;  // a sample: 1 to 16 for integers, 16 or 32 for floats
    SampleKind kind = SampleKind::Unsigned;
    int samples = 1;      // a pixel's, the extra ones included
    bool planar = false;  // one plane a sample instead of every pixel's samples together
    Colours colours = Colours::Grey;
    int alpha = -1;  // the alpha sample's index, or -1
    bool associatedAlpha = false;
    double low = 0, high = 1;  // floats: the values shown black and white
    // Palette: the colours of the indices, opaque; an index past the end is black.
    std::vector<QRgb> palette;
};

// Whether the converter can read samples so laid out.
bool supported(const SampleLayout& layout);

class SampleConverter {
public:
    // `layout` must be supported.
    explicit SampleConverter(SampleLayout layout);

    bool hasAlpha() const { return layout_.alpha >= 0; }
    // The bytes of `pixels` pixels in one row of a plane, or of the row when contiguous.
    std::int64_t rowBytes(std::int64_t pixels) const;

    // Converts `count` pixels from pixel `first` of one row. `planes` holds the row: one span when
    // contiguous, one a sample when planar (the planes of samples shown neither as colour nor as
    // alpha may be empty). 16- and 32-bit samples are in the machine's byte order, samples of
    // other sizes packed from the high bit, as libtiff delivers them. False, and nothing
    // written, when a plane is too short for those pixels.
    bool convert(std::span<const std::span<const std::uint8_t>> planes, int first, int count,
                 QRgb* out) const;

private:
    // Sample `channel` of pixel `x`.
    std::uint32_t raw(std::span<const std::span<const std::uint8_t>> planes, std::int64_t x,
                      int channel) const;
    int level(std::uint32_t raw, bool alpha) const;

    SampleLayout layout_;
    std::vector<int> channels_;         // the samples of the colours: one or three
    std::vector<std::uint8_t> levels_;  // integers: each raw value's level
};

}  // namespace quorvane::pictures::tiff
