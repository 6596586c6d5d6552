/*
 * Writes an OpenEXR file into a memory stream, taking its pixels from a callback. The header is
 * filled first, because the file object writes it out when constructed. Then each level gets a
 * LevelBuffer, which calls the callback for every pixel and lays a frame buffer over the samples,
 * and the file reads from that. Header and frame buffer must agree on channel names and sample
 * type, so both take the names from channelNames and derive the type from the same layout field.
 */
#include "support/exr_pictures.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStdIO.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <half.h>

#include <string>
#include <vector>

namespace quorvane::testing {

namespace {

using Samples = ExrLayout::Samples;
using Levels = ExrLayout::Levels;

std::vector<std::string> channelNames(const ExrLayout& layout) {
    std::vector<std::string> names =
        layout.luminance ? std::vector<std::string>{"Y"} : std::vector<std::string>{"R", "G", "B"};
    if (layout.alpha) names.push_back("A");
    return names;
}

// One level's samples, channel after channel, and the frame buffer over them.
struct LevelBuffer {
    // One vector per channel in each of the three types. The frame holds raw pointers into these
    // vectors, so they must not be resized after the slices are inserted, and the buffer must live
    // until its level is written.
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<unsigned>> uints;
    std::vector<std::vector<half>> halves;
    Imf::FrameBuffer frame;

    LevelBuffer(const ExrLayout& layout, Imath::Box2i window, int lx, int ly,
                const ExrPixels& pixels) {
        // Box2i bounds are inclusive: a window from 0 to 31 is 32 pixels wide.
        const int width = window.max.x - window.min.x + 1;
        const int height = window.max.y - window.min.y + 1;
        const std::vector<std::string> names = channelNames(layout);
        floats.resize(names.size());
        uints.resize(names.size());
        halves.resize(names.size());
        for (size_t c = 0; c < names.size(); ++c) {
            floats[c].resize(size_t(width) * size_t(height));
            uints[c].resize(floats[c].size());
            halves[c].resize(floats[c].size());
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::array<float, 4> p = pixels(x, y, lx, ly);
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                for (size_t c = 0; c < names.size(); ++c) {
                    // Y shares the green value, so a luminance file ignores the callback's red and
                    // blue.
                    const float v = names[c] == "A"                      ? p[3]
                                    : names[c] == "Y" || names[c] == "G" ? p[1]
                                    : names[c] == "R"                    ? p[0]
                                                                         : p[2];
                    floats[c][i] = v;
                    // Converting a negative float to unsigned is undefined, hence the clamp to 0;
                    // fractions are cut off, so 2.7 becomes 2.
                    uints[c][i] = unsigned(std::max(v, 0.0f));
                    halves[c][i] = half(v);
                }
            }
        for (size_t c = 0; c < names.size(); ++c) {
            const Imf::PixelType type = layout.samples == Samples::Half    ? Imf::HALF
                                        : layout.samples == Samples::Float ? Imf::FLOAT
                                                                           : Imf::UINT;
            char* start = type == Imf::HALF    ? reinterpret_cast<char*>(halves[c].data())
                          : type == Imf::FLOAT ? reinterpret_cast<char*>(floats[c].data())
                                               : reinterpret_cast<char*>(uints[c].data());
            const size_t pixel = type == Imf::HALF ? sizeof(half) : 4;
            // OpenEXR finds pixel (x, y) at base + x * xStride + y * yStride in absolute window
            // coordinates, so the base is moved back until the window's corner falls on the first
            // sample. With a corner at (2, 1), width 10 and halves, that is 12 samples or 24
            // bytes, and 2 * 2 + 1 * 20 leads back to the start.
            char* base =
                start - (size_t(window.min.x) + size_t(window.min.y) * size_t(width)) * pixel;
            frame.insert(names[c], Imf::Slice(type, base, pixel, pixel * size_t(width)));
        }
    }
};

}  // namespace

QByteArray exrBytes(QSize size, const ExrLayout& layout, const ExrPixels& pixels) {
    Imf::Header header(size.width(), size.height());
    header.compression() = Imf::Compression(layout.compression);
    const Imf::PixelType type = layout.samples == Samples::Half    ? Imf::HALF
                                : layout.samples == Samples::Float ? Imf::FLOAT
                                                                   : Imf::UINT;
    for (const std::string& name : channelNames(layout))
        header.channels().insert(name, Imf::Channel(type));
    if (layout.primaries[0] > 0) {
        const auto& p = layout.primaries;
        Imf::addChromaticities(
            header, Imf::Chromaticities({float(p[0]), float(p[1])}, {float(p[2]), float(p[3])},
                                        {float(p[4]), float(p[5])}, {0.3127f, 0.3290f}));
    }
    Imf::StdOSStream stream;
    // Each branch keeps its file object in its own scope: the destructor fills in the table of
    // line or tile offsets, which has to happen before the stream's bytes are taken below.
    if (layout.levels == Levels::Scanlines) {
        Imf::OutputFile file(stream, header, 1);
        LevelBuffer buffer(layout, header.dataWindow(), 0, 0, pixels);
        file.setFrameBuffer(buffer.frame);
        file.writePixels(size.height());
    } else {
        const Imf::LevelMode mode = layout.levels == Levels::OneTile  ? Imf::ONE_LEVEL
                                    : layout.levels == Levels::Mipmap ? Imf::MIPMAP_LEVELS
                                                                      : Imf::RIPMAP_LEVELS;
        // Must precede the TiledOutputFile, which takes its tile size and level mode from the
        // header.
        header.setTileDescription(
            Imf::TileDescription(unsigned(layout.tile), unsigned(layout.tile), mode));
        Imf::TiledOutputFile file(stream, header, 1);
        for (int ly = 0; ly < file.numYLevels(); ++ly)
            for (int lx = 0; lx < file.numXLevels(); ++lx) {
                // One-level and mipmap files only have levels with lx equal to ly, while a ripmap
                // has every pair. A 64 x 32 ripmap thus writes 7 * 6 = 42 levels.
                if (mode != Imf::RIPMAP_LEVELS && lx != ly) continue;
                LevelBuffer buffer(layout, file.dataWindowForLevel(lx, ly), lx, ly, pixels);
                file.setFrameBuffer(buffer.frame);
                // Tile ranges are inclusive: a level 100 pixels wide with 32-pixel tiles has 4
                // columns, 0 to 3.
                file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
            }
    }
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace quorvane::testing
