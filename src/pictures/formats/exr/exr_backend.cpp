// OpenEXR pictures through the OpenEXR library, read through a stream over the device. A
// scanline file is read in bands of the clip's lines; a tiled file at the level of its mipmap
// or ripmap that still has as many pixels as are shown, a row of the clip's tiles at a time.
// The scene-linear half, float or uint samples are tone mapped to sRGB (exr_colour.h) and
// averaged into the output. The picture is the file's data window (for its first part).

#include <Iex.h>
#include <IlmThreadPool.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfName.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <OpenEXR/ImfVersion.h>
#include <OpenEXR/ImfXdr.h>
#include <OpenEXR/openexr.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "pictures/formats/exr/exr_colour.h"
#include "pictures/formats/exr/exr_stream.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid OpenEXR picture"); }

// The library's limits, set once: data windows and tiles no larger than the loader allows, so
// that a damaged header is refused before the library allocates for it.
void limitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(limits::kMaxSide, limits::kMaxSide);
        Imf::Header::setMaxTileSize(limits::kMaxSide, limits::kMaxSide);
    });
}

// Runs `read`, turning the library's exceptions into VbError 481.
template <typename Read>
auto guarded(Read&& read) {
    try {
        return read();
    } catch (const VbError&) {
        throw;
    } catch (const std::exception&) {
        notReadable();
    }
}

// OpenEXR's C core reads the headers as well, checking each attribute's size against its
// type and the file's: the C++ library allocates what an attribute claims before it reads it,
// and takes a typed attribute's value at its own length whatever size it claims, so that a
// damaged file can make it read on from the middle of a value.
int64_t coreRead(exr_const_context_t, void* device, void* buffer, uint64_t size, uint64_t offset,
                 exr_stream_error_func_ptr_t) {
    auto* d = static_cast<QIODevice*>(device);
    if (offset > uint64_t(d->size()) || size > uint64_t(INT64_MAX) || !d->seek(qint64(offset)))
        return -1;
    return d->read(static_cast<char*>(buffer), qint64(size));
}

int64_t coreSize(exr_const_context_t, void* device) {
    return static_cast<QIODevice*>(device)->size();
}

void coreError(exr_const_context_t, exr_result_t, const char*) {}  // no printing

bool coreAccepts(QIODevice& device) {
    const qint64 start = device.pos();
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.user_data = &device;
    init.read_fn = coreRead;
    init.size_fn = coreSize;
    init.error_handler_fn = coreError;
    init.max_image_width = init.max_image_height = limits::kMaxSide;
    init.max_tile_width = init.max_tile_height = limits::kMaxSide;
    exr_context_t context = nullptr;
    const bool accepted = exr_start_read(&context, "picture", &init) == EXR_ERR_SUCCESS;
    exr_finish(&context);
    return device.seek(start) && accepted;
}

// A name or type of an attribute, up to its terminating null; empty when the file ends first or
// it is longer than the file's names may be.
QByteArray nameAt(QIODevice& device, int longest, bool& ok) {
    QByteArray name;
    char c = 0;
    while ((ok = device.getChar(&c)) && c != 0) {
        if (name.size() == longest) {
            ok = false;
            return {};
        }
        name += c;
    }
    return name;
}

// The bytes the library reads for a value of a type of a fixed size; 0 for the others.
int fixedSize(const QByteArray& type) {
    static const std::pair<const char*, int> sizes[] = {{"box2i", 16},
                                                        {"box2f", 16},
                                                        {"chromaticities", 32},
                                                        {"compression", 1},
                                                        {"deepImageState", 1},
                                                        {"double", 8},
                                                        {"envmap", 1},
                                                        {"float", 4},
                                                        {"int", 4},
                                                        {"keycode", 28},
                                                        {"lineOrder", 1},
                                                        {"m33f", 36},
                                                        {"m33d", 72},
                                                        {"m44f", 64},
                                                        {"m44d", 128},
                                                        {"rational", 8},
                                                        {"tiledesc", 9},
                                                        {"timecode", 8},
                                                        {"v2i", 8},
                                                        {"v2f", 8},
                                                        {"v2d", 16},
                                                        {"v3i", 12},
                                                        {"v3f", 12},
                                                        {"v3d", 24}};
    for (const auto& [name, size] : sizes)
        if (type == name) return size;
    return 0;
}

// Whether a value takes just the bytes its attribute claims, read as the library reads it: a
// type of a fixed size is read at that size, a channel list up to its empty name, a preview at
// the size its width and height give, other types at the size claimed.
bool valueFits(QIODevice& device, const QByteArray& type, qint64 size, int longest) {
    const qint64 end = device.pos() + size;
    if (const int fixed = fixedSize(type)) return size == fixed;
    if (type == "chlist") {
        for (bool ok = true;;) {
            if (nameAt(device, longest, ok).isEmpty()) return ok && device.pos() == end;
            if (!device.seek(device.pos() + 16) || device.pos() > end) return false;
        }
    }
    if (type == "preview") {
        uchar wh[8];
        if (size < 8 || device.read(reinterpret_cast<char*>(wh), 8) != 8) return false;
        const auto word = [&](int at) {
            return qint64(quint32(wh[at] | wh[at + 1] << 8 | wh[at + 2] << 16) | quint32(wh[at + 3])
                                                                                     << 24);
        };
        return 8 + word(0) * word(4) * 4 == size;
    }
    return true;
}

// Whether the attributes of the header at the device's position are each read by the library
// as the size it claims says, within the file: it allocates what an unknown type's attribute
// claims before it reads it, and reads a known type at its own size whatever one claims, so
// that a damaged header could make it read on from the middle of a value. The position stays.
bool attributesFit(QIODevice& device, bool longNames) {
    const qint64 start = device.pos();
    const int longest = longNames ? Imf::Name::MAX_LENGTH : 31;
    bool fits = false;
    for (bool ok = true;;) {
        if (nameAt(device, longest, ok).isEmpty()) {  // the header's end
            fits = ok;
            break;
        }
        const QByteArray type = nameAt(device, longest, ok);
        uchar size[4];
        if (!ok || type.isEmpty() || device.read(reinterpret_cast<char*>(size), 4) != 4) break;
        const qint64 bytes =
            qint32(size[0] | size[1] << 8 | size[2] << 16 | quint32(size[3]) << 24);
        const qint64 value = device.pos();
        if (bytes < 0 || bytes > device.size() - value ||
            !valueFits(device, type, bytes, longest) || !device.seek(value + bytes))
            break;
    }
    return device.seek(start) && fits;
}

// The headers of the file's parts (one for a single-part file), without the offset tables
// behind them.
std::vector<Imf::Header> headersOf(QIODevice& device) {
    limitLibrary();
    return guarded([&] {
        ExrStream stream(device);
        int magic = 0, version = 0;
        Imf::Xdr::read<Imf::StreamIO>(stream, magic);
        Imf::Xdr::read<Imf::StreamIO>(stream, version);
        if (magic != Imf::MAGIC || Imf::getVersion(version) != Imf::EXR_VERSION ||
            !Imf::supportsFlags(Imf::getFlags(version)) || Imf::isNonImage(version))
            notReadable();
        if (!coreAccepts(device)) notReadable();
        const bool multiPart = Imf::isMultiPart(version);
        std::vector<Imf::Header> headers;
        for (;;) {
            if (!attributesFit(device, version & Imf::LONG_NAMES_FLAG)) notReadable();
            Imf::Header header;
            header.readFrom(stream, version);
            if (header.readsNothing()) break;  // a multi-part file's list of headers ends
            const bool tiled = Imf::isTiled(version) || header.hasTileDescription();
            header.sanityCheck(tiled, multiPart);
            if (header.hasType() && Imf::isDeepData(header.type())) notReadable();
            headers.push_back(header);
            if (!multiPart) break;
        }
        if (headers.empty()) notReadable();
        return headers;
    });
}

QSize sizeOf(const Imath::Box2i& window) {
    const qint64 width = qint64(window.max.x) - window.min.x + 1;
    const qint64 height = qint64(window.max.y) - window.min.y + 1;
    if (width <= 0 || height <= 0) notReadable();
    return QSize(int(std::min<qint64>(width, 1 << 30)), int(std::min<qint64>(height, 1 << 30)));
}

// The lines one chunk of a scanline file holds, by its compression.
int linesPerChunk(Imf::Compression compression) {
    switch (compression) {
        case Imf::ZIP_COMPRESSION:
        case Imf::PXR24_COMPRESSION:
            return 16;
        case Imf::PIZ_COMPRESSION:
        case Imf::B44_COMPRESSION:
        case Imf::B44A_COMPRESSION:
        case Imf::DWAA_COMPRESSION:
            return 32;
        case Imf::DWAB_COMPRESSION:
            return 256;
        default:
            return 1;
    }
}

// The lines of a band read at once: whole chunks, at least 16 lines.
int bandLines(Imf::Compression compression) {
    const int chunk = linesPerChunk(compression);
    return (16 + chunk - 1) / chunk * chunk;
}

// The memory a decode takes beyond its output: the library's offset table and chunk buffers
// (compressed and not, 4 bytes a sample at most) and the band of 8-byte pixels read at once.
// Counted in floating point: a damaged header can claim sizes whose products overflow.
double workingBytesOf(const Imf::Header& header) {
    const QSize size = sizeOf(header.dataWindow());
    const double width = size.width(), height = size.height();
    double channels = 0;
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it) ++channels;
    if (!header.hasTileDescription()) {
        const double lines = linesPerChunk(header.compression());
        return std::ceil(height / lines) * 8 + 2 * lines * width * channels * 4 +
               bandLines(header.compression()) * width * 8;
    }
    const Imf::TileDescription& tiles = header.tileDescription();
    const double tileWidth = tiles.xSize, tileHeight = tiles.ySize;
    // Tiles of every level across and down; a mipmap's levels pair them, a ripmap's multiply.
    const auto levels = [&](double side, double tile, std::vector<double>& counts) {
        for (double level = side;; level = tiles.roundingMode == Imf::ROUND_UP
                                               ? std::ceil(level / 2)
                                               : std::floor(level / 2)) {
            counts.push_back(std::ceil(std::max(level, 1.0) / tile));
            if (level <= 1 || tiles.mode == Imf::ONE_LEVEL) break;
        }
    };
    std::vector<double> across, down;
    levels(width, tileWidth, across);
    levels(height, tileHeight, down);
    double count = 0;
    if (tiles.mode == Imf::RIPMAP_LEVELS) {
        double a = 0, d = 0;
        for (const double n : across) a += n;
        for (const double n : down) d += n;
        count = a * d;
    } else {
        const size_t levelCount = std::max(across.size(), down.size());
        for (size_t i = 0; i < levelCount; ++i)
            count += across[std::min(i, across.size() - 1)] * down[std::min(i, down.size() - 1)];
    }
    return count * 8 + 2 * tileWidth * tileHeight * channels * 4 +
           tileHeight * std::min(width, (across.front() * tileWidth)) * 8;
}

// The library reads the offset tables of every part.
double workingBytesOf(const std::vector<Imf::Header>& headers) {
    double bytes = 0;
    for (const Imf::Header& header : headers) bytes += workingBytesOf(header);
    return bytes;
}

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
            if (rows.added() == 0) notReadable();
            break;
        }
    }
    return rows.take();
}

QImage decodeScanlines(ExrStream& stream, const Imf::Header& header, QRect clip, QSize out) {
    Imf::RgbaInputFile file(stream, 0);
    if (!hasColour(file.channels())) notReadable();
    const Imath::Box2i window = file.dataWindow();
    const qint64 width = sizeOf(window).width();
    const int lines = bandLines(header.compression());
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
    if (!hasColour(file.channels())) notReadable();
    const QSize whole = sizeOf(file.dataWindow());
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
    void prepare() const override {
        IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
        limitLibrary();
    }

    Header readHeader(QIODevice& device) const override {
        Header header;
        header.stored = sizeOf(headersOf(device).front().dataWindow());
        return header;
    }

    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        static_cast<void>(header);
        return qint64(std::min(workingBytesOf(headersOf(device)), 1e18));
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const std::vector<Imf::Header> headers = headersOf(device);
        if (workingBytesOf(headers) > double(limits::kMaxWorkingBytes)) notReadable();
        const Imf::Header& exr = headers.front();
        if (sizeOf(exr.dataWindow()) != header.stored || clip.isEmpty() ||
            !QRect(QPoint(), header.stored).contains(clip) || !device.seek(0))
            notReadable();
        return guarded([&] {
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
