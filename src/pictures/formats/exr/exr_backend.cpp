// OpenEXR pictures through the OpenEXR library, read through a stream over the device. A
// scanline file is read in bands of the clip's lines; a tiled file at the level of its mipmap
// or ripmap that still has as many pixels as are shown, a row of the clip's tiles at a time.
// The scene-linear half, float or uint samples are tone mapped to sRGB (exr_colour.h) and
// averaged into the output. The picture is the file's data window (for its first part); the
// headers are checked first (exr_header.h).

#include <IlmThreadPool.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <OpenEXR/ImfVersion.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "pictures/formats/exr/exr_colour.h"
#include "pictures/formats/exr/exr_header.h"
#include "pictures/formats/exr/exr_stream.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

std::array<double, 6> primariesOf(const Imf::Header& header) {
    const Imf::Chromaticities c =
        Imf::hasChromaticities(header) ? Imf::chromaticities(header) : Imf::Chromaticities();
    const std::array<double, 6> p = {c.red.x, c.red.y, c.green.x, c.green.y, c.blue.x, c.blue.y};
    // Primaries that name no triangle are taken as sRGB's.
    const double area = (p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1]);
    for (const double v : p)
        if (!std::isfinite(v) || v <= 0 || v >= 1 || std::abs(area) < 1e-4)
            return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    return p;
}

// A frame buffer's base for a band whose first pixel is (x, y) of the file: the library adds
// x + y * width to it, so it lies before the band, possibly outside any memory; it is counted
// as a number and only dereferenced after the library's additions.
Imf::Rgba* baseFor(std::vector<Imf::Rgba>& band, qint64 x, qint64 y, qint64 width) {
    const auto start = reinterpret_cast<std::uintptr_t>(band.data());
    const std::uintptr_t base = start - std::uintptr_t((x + y * width) * qint64(sizeof(Imf::Rgba)));
    return reinterpret_cast<Imf::Rgba*>(base);  // NOLINT(performance-no-int-to-ptr): see above
}

// Converts pixels of a band row to the scaler's and hands them on.
class Rows {
public:
    Rows(const Imf::Header& header, QSize source, QSize out, bool alpha)
        : colour_(primariesOf(header)),
          alpha_(alpha),
          scaler_(source, out, decodedFormat(alpha)),
          row_(size_t(source.width())) {}

    void add(const Imf::Rgba* pixels) {
        for (size_t x = 0; x < row_.size(); ++x) {
            const Imf::Rgba& p = pixels[x];
            row_[x] = colour_.pixel(float(p.r), float(p.g), float(p.b), float(p.a), alpha_);
        }
        scaler_.addRow(row_.data());
    }
    int added() const { return scaler_.rowsAdded(); }
    QImage take() { return scaler_.take(); }

private:
    ExrToSrgb colour_;
    bool alpha_;
    AreaScaler scaler_;
    std::vector<QRgb> row_;
};

bool hasColour(Imf::RgbaChannels channels) {
    return (channels & (Imf::WRITE_RGB | Imf::WRITE_Y)) != 0;
}

// Reads band after band; a band the library cannot read ends the picture with the rows before
// it, or refuses it when there are none.
template <typename ReadBand>
QImage banded(Rows& rows, int bands, ReadBand&& readBand) {
    for (int band = 0; band < bands; ++band) {
        checkInterruption();
        try {
            readBand(band);
        } catch (const VbError&) {
            throw;
        } catch (const std::exception&) {
            if (rows.added() == 0) notAnExr();
            break;
        }
    }
    return rows.take();
}

QImage decodeScanlines(ExrStream& stream, const Imf::Header& header, QRect clip, QSize out) {
    Imf::RgbaInputFile file(stream, 0);
    if (!hasColour(file.channels())) notAnExr();
    const Imath::Box2i window = file.dataWindow();
    const qint64 width = exrSize(window).width();
    const int lines = exrBandLines(header.compression());
    std::vector<Imf::Rgba> band(size_t(lines) * size_t(width));
    Rows rows(header, clip.size(), out, (file.channels() & Imf::WRITE_A) != 0);
    // Bands on whole chunks of the file: the first from the clip's top to its band's end.
    const int first = clip.top() / lines, last = clip.bottom() / lines;
    return banded(rows, last - first + 1, [&](int i) {
        const int top = std::max((first + i) * lines, clip.top());
        const int bottom = std::min((first + i + 1) * lines - 1, clip.bottom());
        file.setFrameBuffer(baseFor(band, window.min.x, qint64(window.min.y) + top, width), 1,
                            size_t(width));
        file.readPixels(window.min.y + top, window.min.y + bottom);
        for (int y = top; y <= bottom; ++y)
            rows.add(band.data() + size_t(y - top) * size_t(width) + size_t(clip.x()));
    });
}

// The clip's edges at `level`, whose pixels each stand for 2^level of the picture's (the last
// for what is left at its edge), of `side` pixels.
std::pair<int, int> atLevel(int from, int to, int whole, int level, int side) {
    const int start = from >> level;
    const int end = to == whole ? side : to >> level;
    return {std::min(start, side - 1), std::clamp(end, start + 1, side)};
}

// The smallest of `count` levels whose part of the clip still has `shown` pixels, and on whose
// pixels the clip's edges lie (but for the picture's own edges), so that the level's pixels
// average exactly the clip's; 0 when no other is.
template <typename LevelSide>
int levelFor(int count, int from, int to, int whole, int shown, LevelSide&& side) {
    for (int level = std::min(count - 1, 30); level > 0; --level) {
        const int square = 1 << level;
        if (from % square != 0 || (to != whole && to % square != 0)) continue;
        const auto [start, end] = atLevel(from, to, whole, level, side(level));
        if (end - start >= shown) return level;
    }
    return 0;
}

QImage decodeTiles(ExrStream& stream, const Imf::Header& header, QRect clip, QSize out) {
    Imf::TiledRgbaInputFile file(stream, 0);
    if (!hasColour(file.channels())) notAnExr();
    const QSize whole = exrSize(file.dataWindow());
    int lx = 0, ly = 0;
    if (file.levelMode() == Imf::MIPMAP_LEVELS) {
        lx = ly = std::min(levelFor(file.numLevels(), clip.left(), clip.right() + 1, whole.width(),
                                    out.width(), [&](int l) { return file.levelWidth(l); }),
                           levelFor(file.numLevels(), clip.top(), clip.bottom() + 1, whole.height(),
                                    out.height(), [&](int l) { return file.levelHeight(l); }));
    } else if (file.levelMode() == Imf::RIPMAP_LEVELS) {
        lx = levelFor(file.numXLevels(), clip.left(), clip.right() + 1, whole.width(), out.width(),
                      [&](int l) { return file.levelWidth(l); });
        ly = levelFor(file.numYLevels(), clip.top(), clip.bottom() + 1, whole.height(),
                      out.height(), [&](int l) { return file.levelHeight(l); });
    }
    const int levelWidth = file.levelWidth(lx), levelHeight = file.levelHeight(ly);
    const std::pair<int, int> xs =
        atLevel(clip.left(), clip.right() + 1, whole.width(), lx, levelWidth);
    const std::pair<int, int> ys =
        atLevel(clip.top(), clip.bottom() + 1, whole.height(), ly, levelHeight);
    // Plain names, not bindings: the lambda below captures them.
    const int x0 = xs.first, x1 = xs.second, y0 = ys.first, y1 = ys.second;
    const QSize part(x1 - x0, y1 - y0);
    const Imath::Box2i window = file.dataWindowForLevel(lx, ly);
    const int tileWidth = int(file.tileXSize()), tileHeight = int(file.tileYSize());
    const int tx0 = x0 / tileWidth, tx1 = (x1 - 1) / tileWidth;
    const int ty0 = y0 / tileHeight, ty1 = (y1 - 1) / tileHeight;
    const qint64 bandLeft = qint64(tx0) * tileWidth;
    const qint64 bandWidth = std::min<qint64>(qint64(tx1 + 1) * tileWidth, levelWidth) - bandLeft;
    std::vector<Imf::Rgba> band(size_t(tileHeight) * size_t(bandWidth));
    Rows rows(header, part, out.boundedTo(part), (file.channels() & Imf::WRITE_A) != 0);
    return banded(rows, ty1 - ty0 + 1, [&](int i) {
        const int ty = ty0 + i;
        const qint64 top = qint64(ty) * tileHeight;
        file.setFrameBuffer(baseFor(band, window.min.x + bandLeft, window.min.y + top, bandWidth),
                            1, size_t(bandWidth));
        file.readTiles(tx0, tx1, ty, ty, lx, ly);
        const int from = int(std::max<qint64>(top, y0));
        const int to = int(std::min<qint64>(top + tileHeight, y1));
        for (int y = from; y < to; ++y)
            rows.add(band.data() + size_t(y - top) * size_t(bandWidth) + size_t(x0 - bandLeft));
    });
}

class ExrBackend final : public Backend {
public:
    const char* name() const override { return "exr"; }

    // Bands of lines or tiles go through the downscaler: memory follows the output, the band
    // and the library's buffers that workingBytes() counts.
    bool streamsRows() const override { return true; }

    QList<QByteArray> mimeTypes() const override { return {"image/x-exr"}; }

    bool recognises(QByteArrayView head) const override {
        return head.size() >= 4 && Imf::isImfMagic(head.data());
    }

    // The decoding worker allows no threads of the library's own: it reads on the caller's.
    void prepare() const override { IlmThread::ThreadPool::globalThreadPool().setNumThreads(0); }

    Header readHeader(QIODevice& device) const override {
        Header header;
        header.stored = exrSize(exrHeaders(device).front().dataWindow());
        return header;
    }

    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        static_cast<void>(header);
        return qint64(std::min(exrWorkingBytes(exrHeaders(device)), 1e18));
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const std::vector<Imf::Header> headers = exrHeaders(device);
        if (exrWorkingBytes(headers) > double(limits::kMaxWorkingBytes)) notAnExr();
        const Imf::Header& exr = headers.front();
        if (exrSize(exr.dataWindow()) != header.stored || clip.isEmpty() ||
            !QRect(QPoint(), header.stored).contains(clip) || !device.seek(0))
            notAnExr();
        return exrGuarded([&] {
            ExrStream stream(device);
            return exr.hasTileDescription() ? decodeTiles(stream, exr, clip, out)
                                            : decodeScanlines(stream, exr, clip, out);
        });
    }
};

}  // namespace

const Backend& exrBackend() {
    static const ExrBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
