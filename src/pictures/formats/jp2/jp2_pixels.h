#pragma once
// The pixels of a decoded JPEG 2000 picture from its components: which components are colour and
// which is opacity, in what colours they are (grey, RGB, YCbCr, CMYK), samples of any precision
// and sign brought to 8 bits, and components stored at a fraction of the picture's size
// (subsampled) repeated over the pixels they cover.

#include <openjpeg.h>

#include <QByteArray>
#include <QRect>
#include <QRgb>
#include <memory>
#include <vector>

#include "pictures/colour/colour.h"

namespace quorvane::pictures {

enum class Jp2Colours { Grey, Rgb, Ycc, Cmyk };

// How the components of a picture make its pixels, from its header alone: the colour components
// in order and the opacity, if any. Throws VbError 481 for colours no pixel can be made of
// (e-sYCC, or too few components for the colour space).
struct Jp2Layout {
    Jp2Colours colours = Jp2Colours::Grey;
    std::vector<int> colour;  // 1, 3 or 4 components
    int alpha = -1;           // the opacity component, or -1
    bool premultiplied = false;
};
Jp2Layout jp2Layout(const opj_image_t& image, bool hasProfile);

class Jp2Pixels {
public:
    // `image` is decoded; `grid` is the decoded area on the reference grid at the decode's
    // reduction (each side divided by 2^reduction, rounded up). A CMYK picture is converted
    // through `icc`.
    Jp2Pixels(const opj_image_t& image, const Jp2Layout& layout, QRect grid, const QByteArray& icc);

    // Row y of the grid (from 0) as premultiplied ARGB pixels.
    void row(int y, QRgb* out);

private:
    struct Component {
        const OPJ_INT32* data = nullptr;
        int width = 0;
        std::int64_t offset = 0;  // added to a signed sample
        std::int64_t maximum = 1;
        std::vector<int> column;  // the sample of each grid column
        std::vector<int> rowOf;   // the sample row of each grid row
        std::vector<std::uint8_t> values;
    };
    const std::uint8_t* values(Component& component, int y);

    Jp2Layout layout_;
    int width_;
    std::vector<Component> colour_;
    std::unique_ptr<Component> alpha_;
    std::unique_ptr<CmykToSrgb> cmyk_;
    std::vector<std::uint8_t> inks_;
};

// Rows resampled between the samples of a reduced resolution: output pixel x lies between
// samples column[x] and column[x] + 1 (the last of the `available` repeated beyond), a fraction
// weight[x] / 256 of the way, and between rows `upper` and `lower` a fraction rowWeight / 256.
// Premultiplied ARGB in and out.
void blendedRow(const QRgb* upper, const QRgb* lower, int available, const int* column,
                const int* weight, int rowWeight, int width, QRgb* out);

}  // namespace quorvane::pictures
