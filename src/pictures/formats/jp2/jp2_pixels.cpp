/*
 * Turns the decoded components of a JPEG 2000 picture into rows of 8-bit pixels. jp2Layout comes
 * first and settles which components are colour and which is opacity; the Jp2Pixels constructor
 * takes that layout and works out, once per component, which sample each grid column and row
 * reads. After that row only looks samples up, scales them to 8 bits and combines them by colour
 * kind. The components keep pointing at the picture's own samples and their row buffers are reused
 * by each call, so the picture must outlive the object. blendedRow stands apart and works on
 * finished pixels.
 */
#include "pictures/formats/jp2/jp2_pixels.h"

#include <algorithm>

#include "pictures/core/backend.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void unreadable(const char* what) {
    raise(err::kInvalidPicture, QStringLiteral("Invalid JPEG 2000 picture: %1").arg(what));
}

// Both helpers round up for values from 0: ceilDiv(5, 2) is 6 / 2 = 3, and ceilDivPow2(5, 2) is (5
// + 3) >> 2 = 2.
std::int64_t ceilDiv(std::int64_t value, std::int64_t by) { return (value + by - 1) / by; }
std::int64_t ceilDivPow2(std::int64_t value, int power) {
    return (value + (std::int64_t(1) << power) - 1) >> power;
}

bool subsampledAgainst(const opj_image_comp_t& comp, const opj_image_comp_t& first) {
    return comp.dx != first.dx || comp.dy != first.dy;
}

std::uint8_t clamped(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

Jp2Layout jp2Layout(const opj_image_t& image, bool hasProfile) {
    Jp2Layout layout;
    const int count = int(image.numcomps);
    for (int c = 0; c < count; ++c) {
        if (image.comps[c].alpha != 0 && layout.alpha < 0) {
            layout.alpha = c;
            // OpenJPEG marks plain opacity with 1 and opacity already multiplied into the colours
            // with 2.
            layout.premultiplied = image.comps[c].alpha == 2;
        } else {
            layout.colour.push_back(c);
        }
    }
    const int colours = int(layout.colour.size());
    switch (image.color_space) {
        case OPJ_CLRSPC_SRGB:
            layout.colours = Jp2Colours::Rgb;
            break;
        case OPJ_CLRSPC_GRAY:
            layout.colours = Jp2Colours::Grey;
            break;
        case OPJ_CLRSPC_SYCC:
            layout.colours = Jp2Colours::Ycc;
            break;
        case OPJ_CLRSPC_CMYK:
            layout.colours = Jp2Colours::Cmyk;
            break;
        case OPJ_CLRSPC_EYCC:
            unreadable("e-sYCC colours");
        default:
            // A raw codestream names no colours: one or two components are grey, three or more
            // colour, which is YCbCr when the chroma is subsampled. Without a channel definition
            // the component after grey or RGB is the opacity, as encoders write it.
            layout.colours = colours >= 3 ? Jp2Colours::Rgb : Jp2Colours::Grey;
            // Chroma with dx 2 beside a first component with dx 1 is enough to choose YCbCr. With
            // a profile the picture stays RGB whatever the sampling.
            if (colours >= 3 && !hasProfile &&
                (subsampledAgainst(image.comps[layout.colour[1]], image.comps[layout.colour[0]]) ||
                 subsampledAgainst(image.comps[layout.colour[2]], image.comps[layout.colour[0]])))
                layout.colours = Jp2Colours::Ycc;
            break;
    }
    const int needed = layout.colours == Jp2Colours::Grey   ? 1
                       : layout.colours == Jp2Colours::Cmyk ? 4
                                                            : 3;
    if (colours < needed) unreadable("too few components for its colours");
    // Four components taken as RGB need three, so the fourth becomes the opacity. With five,
    // nothing says which one it would be and none is chosen.
    if (layout.alpha < 0 && colours == needed + 1 && layout.colours != Jp2Colours::Cmyk) {
        layout.alpha = layout.colour.back();
    }
    // This only ever shortens the list, since too few components were refused above. It also drops
    // a component just taken as opacity, so that it is not read as a colour too.
    layout.colour.resize(size_t(needed));
    return layout;
}

Jp2Pixels::Jp2Pixels(const opj_image_t& image, const Jp2Layout& layout, QRect grid,
                     const QByteArray& icc)
    : layout_(layout), width_(grid.width()) {
    auto component = [&](int index) {
        const opj_image_comp_t& comp = image.comps[index];
        Component c;
        c.data = comp.data;
        c.width = int(comp.w);
        c.maximum = (std::int64_t(1) << comp.prec) - 1;
        // Signed samples are moved up to start at 0: with 12 bits, -2048 to 2047 becomes 0 to
        // 4095, which is the maximum above.
        c.offset = comp.sgnd ? std::int64_t(1) << (comp.prec - 1) : 0;
        // A grid pixel X lies in reduced sample X / dx of the component, counted from the
        // component's first decoded sample.
        const std::int64_t firstColumn =
            ceilDivPow2(ceilDiv(std::int64_t(image.x0), comp.dx), int(comp.factor));
        const std::int64_t firstRow =
            ceilDivPow2(ceilDiv(std::int64_t(image.y0), comp.dy), int(comp.factor));
        c.column.resize(size_t(grid.width()));
        // With dx 2 and a picture starting at 0, grid columns 4 and 5 both read sample 2. When x0
        // is 5 the first sample is ceil(5 / 2) = 3, but column 5 gives 5 / 2 - 3 = -1; the clamp
        // brings such edge columns back to the nearest decoded sample.
        for (int x = 0; x < grid.width(); ++x)
            c.column[size_t(x)] = int(std::clamp<std::int64_t>(
                (grid.x() + x) / comp.dx - firstColumn, 0, std::int64_t(comp.w) - 1));
        c.rowOf.resize(size_t(grid.height()));
        for (int y = 0; y < grid.height(); ++y)
            c.rowOf[size_t(y)] = int(std::clamp<std::int64_t>((grid.y() + y) / comp.dy - firstRow,
                                                              0, std::int64_t(comp.h) - 1));
        c.values.resize(size_t(grid.width()));
        return c;
    };
    for (int index : layout.colour) colour_.push_back(component(index));
    if (layout.alpha >= 0) alpha_ = std::make_unique<Component>(component(layout.alpha));
    if (layout.colours == Jp2Colours::Cmyk) {
        cmyk_ = std::make_unique<CmykToSrgb>(icc, false);
        inks_.resize(size_t(width_) * 4);
    }
}

// Samples of the component for grid row y, brought to 8 bits.
const std::uint8_t* Jp2Pixels::values(Component& c, int y) {
    const OPJ_INT32* line = c.data + std::int64_t(c.rowOf[size_t(y)]) * c.width;
    const std::int64_t maximum = c.maximum;
    for (int x = 0; x < width_; ++x) {
        const std::int64_t sample = std::clamp<std::int64_t>(
            std::int64_t(line[c.column[size_t(x)]]) + c.offset, 0, maximum);
        // Adding half the maximum rounds to nearest: 12-bit 2048 gives (522240 + 2047) / 4095 =
        // 128, and 4095 gives exactly 255. The product needs 64 bits for samples of high
        // precision.
        c.values[size_t(x)] = std::uint8_t((sample * 255 + maximum / 2) / maximum);
    }
    return c.values.data();
}

void Jp2Pixels::row(int y, QRgb* out) {
    // Every component has its own row buffer, so the opacity stays valid while the colours are
    // fetched. A second call for the same component overwrites its first result.
    const std::uint8_t* a = alpha_ ? values(*alpha_, y) : nullptr;
    auto put = [&](int x, int r, int g, int b) {
        out[x] = a ? premultipliedPixel(r, g, b, a[x], layout_.premultiplied) : qRgb(r, g, b);
    };
    switch (layout_.colours) {
        case Jp2Colours::Grey: {
            const std::uint8_t* v = values(colour_[0], y);
            for (int x = 0; x < width_; ++x) put(x, v[x], v[x], v[x]);
            break;
        }
        case Jp2Colours::Rgb: {
            const std::uint8_t* r = values(colour_[0], y);
            const std::uint8_t* g = values(colour_[1], y);
            const std::uint8_t* b = values(colour_[2], y);
            for (int x = 0; x < width_; ++x) put(x, r[x], g[x], b[x]);
            break;
        }
        case Jp2Colours::Ycc: {
            // Full-range YCbCr of sYCC, in 16.16 fixed point.
            const std::uint8_t* l = values(colour_[0], y);
            const std::uint8_t* cb = values(colour_[1], y);
            const std::uint8_t* cr = values(colour_[2], y);
            for (int x = 0; x < width_; ++x) {
                // Chroma is centred on 128. With l 100 and cr 228, v is 100 and red is (6553600 +
                // 9188100 + 32768) >> 16 = 240; the 32768 is the half that rounds. Strong chroma
                // can land below 0 or above 255, hence the clamps.
                const int luma = l[x] << 16, u = cb[x] - 128, v = cr[x] - 128;
                put(x, clamped((luma + 91881 * v + 32768) >> 16),
                    clamped((luma - 22554 * u - 46802 * v + 32768) >> 16),
                    clamped((luma + 116130 * u + 32768) >> 16));
            }
            break;
        }
        case Jp2Colours::Cmyk: {
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t* v = values(colour_[size_t(k)], y);
                // The converter takes the four inks of a pixel side by side, so each component
                // fills every fourth byte, starting at its own index.
                for (int x = 0; x < width_; ++x) inks_[size_t(x) * 4 + size_t(k)] = v[x];
            }
            cmyk_->convert(inks_.data(), out, width_);
            // The conversion has no opacity to work with, so its colours are read back from the
            // output and combined with the opacity in place.
            if (a)
                for (int x = 0; x < width_; ++x)
                    put(x, qRed(out[x]), qGreen(out[x]), qBlue(out[x]));
            break;
        }
    }
}

void blendedRow(const QRgb* upper, const QRgb* lower, int available, const int* column,
                const int* weight, int rowWeight, int width, QRgb* out) {
    // Weights run from 0 to 256, so the four corner products always add up to 256 * 256 = 65536.
    const std::uint32_t down = std::uint32_t(rowWeight), up = 256 - down;
    for (int x = 0; x < width; ++x) {
        // At the last sample there is no right neighbour, so it is blended with itself and nothing
        // past the available samples is read.
        const int at = column[x], next = std::min(at + 1, available - 1);
        const std::uint32_t right = std::uint32_t(weight[x]), left = 256 - right;
        const QRgb corners[4] = {upper[at], upper[next], lower[at], lower[next]};
        const std::uint32_t weights[4] = {left * up, right * up, left * down, right * down};
        QRgb pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Starting at half of 65536 rounds the result. Samples 100 and 200 with weight 64 and
            // rowWeight 0 give 100 * 49152 + 200 * 16384 = 8192000, which is 125 after the shift.
            // A channel cannot pass 255, so it never spills into the next one.
            std::uint32_t sum = 1u << 15;
            for (int k = 0; k < 4; ++k) sum += ((corners[k] >> shift) & 0xFF) * weights[k];
            pixel |= (sum >> 16) << shift;
        }
        out[x] = pixel;
    }
}

}  // namespace quorvane::pictures
