#include "pictures/formats/exr/exr_header.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfName.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfVersion.h>
#include <OpenEXR/ImfXdr.h>
#include <OpenEXR/openexr.h>

#include <cmath>
#include <mutex>

#include "pictures/core/library_log.h"
#include "pictures/core/limits.h"
#include "pictures/formats/exr/exr_stream.h"

namespace quorvane::pictures {

void notAnExr() { raise(err::kInvalidPicture, "Invalid OpenEXR picture"); }

namespace {

// The library's limits, set once: data windows and tiles no larger than the loader allows, so
// that a damaged header is refused before the library allocates for it.
void limitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(limits::kMaxSide, limits::kMaxSide);
        Imf::Header::setMaxTileSize(limits::kMaxSide, limits::kMaxSide);
    });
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

void coreError(exr_const_context_t, exr_result_t, const char* message) {
    logLibrary("OpenEXR", message);
}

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

}  // namespace

std::vector<Imf::Header> exrHeaders(QIODevice& device) {
    limitLibrary();
    return exrGuarded([&] {
        ExrStream stream(device);
        int magic = 0, version = 0;
        Imf::Xdr::read<Imf::StreamIO>(stream, magic);
        Imf::Xdr::read<Imf::StreamIO>(stream, version);
        if (magic != Imf::MAGIC || Imf::getVersion(version) != Imf::EXR_VERSION ||
            !Imf::supportsFlags(Imf::getFlags(version)) || Imf::isNonImage(version))
            notAnExr();
        if (!coreAccepts(device)) notAnExr();
        const bool multiPart = Imf::isMultiPart(version);
        std::vector<Imf::Header> headers;
        for (;;) {
            if (!attributesFit(device, version & Imf::LONG_NAMES_FLAG)) notAnExr();
            Imf::Header header;
            header.readFrom(stream, version);
            if (header.readsNothing()) break;  // a multi-part file's list of headers ends
            const bool tiled = Imf::isTiled(version) || header.hasTileDescription();
            header.sanityCheck(tiled, multiPart);
            if (header.hasType() && Imf::isDeepData(header.type())) notAnExr();
            headers.push_back(header);
            if (!multiPart) break;
        }
        if (headers.empty()) notAnExr();
        return headers;
    });
}

QSize exrSize(const Imath::Box2i& window) {
    const qint64 width = qint64(window.max.x) - window.min.x + 1;
    const qint64 height = qint64(window.max.y) - window.min.y + 1;
    if (width <= 0 || height <= 0) notAnExr();
    return QSize(int(std::min<qint64>(width, 1 << 30)), int(std::min<qint64>(height, 1 << 30)));
}

namespace {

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

}  // namespace

int exrBandLines(Imf::Compression compression) {
    const int chunk = linesPerChunk(compression);
    return (16 + chunk - 1) / chunk * chunk;
}

namespace {

// The memory a decode takes beyond its output: the library's offset table and chunk buffers
// (compressed and not, 4 bytes a sample at most) and the band of 8-byte pixels read at once.
// Counted in floating point: a damaged header can claim sizes whose products overflow.
double workingBytesOf(const Imf::Header& header) {
    const QSize size = exrSize(header.dataWindow());
    const double width = size.width(), height = size.height();
    double channels = 0;
    for (auto it = header.channels().begin(); it != header.channels().end(); ++it) ++channels;
    if (!header.hasTileDescription()) {
        const double lines = linesPerChunk(header.compression());
        return std::ceil(height / lines) * 8 + 2 * lines * width * channels * 4 +
               exrBandLines(header.compression()) * width * 8;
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

}  // namespace

// The library reads the offset tables of every part.
double exrWorkingBytes(const std::vector<Imf::Header>& headers) {
    double bytes = 0;
    for (const Imf::Header& header : headers) bytes += workingBytesOf(header);
    return bytes;
}

}  // namespace quorvane::pictures
