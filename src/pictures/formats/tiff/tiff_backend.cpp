// TIFF through libtiff: the first page, by strips or by rows of tiles. libtiff's own converter
// to RGBA reads the common layouts; samples it cannot read (integers of other than 1, 2, 4, 8 or
// 16 bits, signed integers, floats) are decoded here strip by strip or tile by tile and converted
// by tiff_samples.

#include <tiffio.h>

#include <QRgb>
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/interruption.h"
#include "pictures/core/library_log.h"
#include "pictures/core/limits.h"
#include "pictures/formats/tiff/tiff_samples.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notATiff() { raise(err::kInvalidPicture, "Invalid TIFF picture"); }

// libtiff reads the device through these; it never writes and never maps the file.
tmsize_t readDevice(thandle_t handle, void* data, tmsize_t size) {
    return static_cast<QIODevice*>(handle)->read(static_cast<char*>(data), size);
}
tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekDevice(thandle_t handle, toff_t offset, int whence) {
    auto* device = static_cast<QIODevice*>(handle);
    qint64 to = qint64(offset);  // negative offsets arrive as their two's complement
    if (whence == SEEK_CUR) to += device->pos();
    if (whence == SEEK_END) to += device->size();
    return to >= 0 && to <= device->size() && device->seek(to) ? toff_t(to) : toff_t(-1);
}
int closeNothing(thandle_t) { return 0; }
toff_t deviceSize(thandle_t handle) { return toff_t(static_cast<QIODevice*>(handle)->size()); }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

// A damaged file is refused or shown partly through the return values; what libtiff says about
// it goes to the library log.
int toLog(TIFF*, void*, const char*, const char* format, va_list arguments) {
    logLibrary("libtiff", format, arguments);
    return 1;
}

// The first directory of the TIFF on the device; closed with the object.
class TiffFile {
public:
    explicit TiffFile(QIODevice& device) {
        static std::once_flag silenced;
        std::call_once(silenced, [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
        });
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), toLog, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), toLog, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), limits::kMaxDecodedBytes);
        tiff_ =
            TIFFClientOpenExt("picture", "rm", &device, readDevice, writeNothing, seekDevice,
                              closeNothing, deviceSize, mapNothing, unmapNothing, options.get());
        if (!tiff_) notATiff();
    }
    ~TiffFile() { TIFFClose(tiff_); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tiff_; }

private:
    TIFF* tiff_ = nullptr;
};

// libtiff's converter from any sample layout it knows to 8-bit premultiplied RGBA.
class RgbaReader {
public:
    explicit RgbaReader(TIFF* tiff) {
        char message[1024];
        if (!TIFFRGBAImageOK(tiff, message) ||
            !TIFFRGBAImageBegin(&image_, tiff, /*stoponerr=*/1, message))
            notATiff();
        // Rows as stored: the loader applies the orientation, libtiff would only flip.
        image_.req_orientation = image_.orientation;
    }
    ~RgbaReader() { TIFFRGBAImageEnd(&image_); }
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;

    bool hasAlpha() const { return image_.alpha != 0; }
    int width() const { return int(image_.width); }

    // Reads `rows` rows from `top`, `columns` pixels of each from `left`, as packed ABGR words.
    // `left` is 0 or, in a tiled picture, a tile's left edge: inside a strip or a tile libtiff
    // steps to a column offset as if every sample were one byte, which lands on the wrong pixels
    // for 16-bit samples and past the strip for samples of fewer than 8 bits.
    bool read(uint32_t* raster, int left, int top, int columns, int rows) {
        image_.col_offset = left;
        image_.row_offset = top;
        return TIFFRGBAImageGet(&image_, raster, uint32_t(columns), uint32_t(rows)) != 0;
    }

private:
    TIFFRGBAImage image_{};
};

// libtiff packs a pixel as A B G R from the high byte; QRgb is A R G B.
void toQRgb(uint32_t* pixels, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
    }
}

// The columns of `clip` that libtiff decodes: whole rows of a picture in strips, whole tiles of
// a tiled one.
std::pair<int, int> bandColumns(TIFF* tiff, int width, QRect clip) {
    uint32_t tileWidth = 0;
    if (!TIFFIsTiled(tiff) || !TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || tileWidth == 0)
        return {0, width};
    const int tile = int(std::min<uint32_t>(tileWidth, uint32_t(width)));
    const int left = clip.x() / tile * tile;
    const int right = std::min(width, (clip.x() + clip.width() + tile - 1) / tile * tile);
    return {left, right - left};
}

// The rows libtiff decodes at once: a strip, or the height of a tile.
int bandHeight(TIFF* tiff, int height) {
    uint32_t rows = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    return int(std::clamp<uint32_t>(rows, 1, uint32_t(height)));
}

// The samples' layout when libtiff's RGBA converter cannot read them and tiff_samples can;
// nullopt for the layouts that converter reads, and for those neither reads.
std::optional<tiff::SampleLayout> ownLayout(TIFF* tiff) {
    uint16_t bits = 1, format = SAMPLEFORMAT_UINT, samples = 1, planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    const bool converterReads = format != SAMPLEFORMAT_INT && format != SAMPLEFORMAT_IEEEFP &&
                                (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
    if (converterReads) return std::nullopt;

    tiff::SampleLayout layout;
    layout.bits = bits;
    layout.kind = format == SAMPLEFORMAT_INT      ? tiff::SampleKind::Signed
                  : format == SAMPLEFORMAT_IEEEFP ? tiff::SampleKind::Float
                                                  : tiff::SampleKind::Unsigned;
    layout.samples = samples;
    layout.planar = planar == PLANARCONFIG_SEPARATE;
    switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
            layout.colours = tiff::Colours::Grey;
            break;
        case PHOTOMETRIC_MINISWHITE:
            layout.colours = tiff::Colours::InvertedGrey;
            break;
        case PHOTOMETRIC_RGB:
            layout.colours = tiff::Colours::Rgb;
            break;
        case PHOTOMETRIC_PALETTE:
            layout.colours = tiff::Colours::Palette;
            break;
        default:
            return std::nullopt;
    }
    // The first extra sample that is alpha; the others are not shown.
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    const int colourSamples = layout.colours == tiff::Colours::Rgb ? 3 : 1;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra) {
        if (colourSamples + extraCount != samples) return std::nullopt;
        for (int i = 0; i < extraCount && layout.alpha < 0; ++i)
            if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
                layout.alpha = colourSamples + i;
                layout.associatedAlpha = extra[i] == EXTRASAMPLE_ASSOCALPHA;
            }
    }
    double low = 0, high = 0;
    if (layout.kind == tiff::SampleKind::Float &&
        TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &low) &&
        TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &high) && low < high) {
        layout.low = low;
        layout.high = high;
    }
    if (layout.colours == tiff::Colours::Palette && bits <= 8) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return std::nullopt;
        auto level = [](uint16_t v) { return int((uint32_t(v) * 255 + 32767) / 65535); };
        for (int i = 0; i < 1 << bits; ++i)
            layout.palette.push_back(qRgb(level(red[i]), level(green[i]), level(blue[i])));
    }
    if (!tiff::supported(layout)) return std::nullopt;
    return layout;
}

// Whether either converter reads the samples.
bool readable(TIFF* tiff) {
    char message[1024];
    return ownLayout(tiff) || TIFFRGBAImageOK(tiff, message);
}

// The samples of `layout` decoded here: each band of strips or of one row of tiles is read, the
// planes shown one by one, converted into rows of the clip and streamed into the scaler.
QImage decodeSamples(TIFF* tiff, const tiff::SampleLayout& layout, QSize stored, QRect clip,
                     QSize out) {
    const tiff::SampleConverter converter(layout);
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t chunkWidth = uint32_t(stored.width()), chunkHeight = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunkWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunkHeight);
        if (chunkWidth == 0 || chunkHeight == 0) notATiff();
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &chunkHeight);
    }
    const int band = int(std::clamp<uint32_t>(chunkHeight, 1, uint32_t(stored.height())));
    const qint64 rowBytes = qint64(tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff));
    const qint64 chunkBytes = qint64(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    if (rowBytes < converter.rowBytes(chunkWidth) || chunkBytes < rowBytes) notATiff();

    // The planes read: the one of all samples, or those of the colours and the alpha.
    std::vector<int> planes = {0};
    if (layout.planar) {
        planes = {0};
        if (layout.colours == tiff::Colours::Rgb) planes = {0, 1, 2};
        if (layout.alpha >= 0) planes.push_back(layout.alpha);
    }
    const qint64 bandBytes = qint64(clip.width()) * band * 4;
    if (bandBytes + chunkBytes * qint64(planes.size()) > limits::kMaxDecodedBytes) notATiff();
    std::vector<QRgb> rows(size_t(clip.width()) * size_t(band));
    std::vector<std::vector<uint8_t>> buffers(planes.size(), std::vector<uint8_t>(chunkBytes));
    std::vector<std::span<const uint8_t>> spans(layout.planar ? layout.samples : 1);

    AreaScaler scaler(clip.size(), out, decodedFormat(converter.hasAlpha()));
    const int firstChunk = tiled ? clip.x() / int(chunkWidth) * int(chunkWidth) : 0;
    for (int top = clip.top() / band * band; top <= clip.bottom(); top += band) {
        checkInterruption();
        const int first = std::max(top, clip.top());
        const int last = std::min({top + band - 1, clip.bottom(), stored.height() - 1});
        bool complete = true;
        for (qint64 left = firstChunk; complete && left <= clip.right(); left += chunkWidth) {
            std::vector<qint64> got(planes.size());
            for (size_t p = 0; complete && p < planes.size(); ++p) {
                const auto plane = uint16_t(planes[p]);
                got[p] =
                    tiled
                        ? TIFFReadEncodedTile(
                              tiff, TIFFComputeTile(tiff, uint32_t(left), uint32_t(top), 0, plane),
                              buffers[p].data(), chunkBytes)
                        : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(top), plane),
                                               buffers[p].data(), chunkBytes);
                complete = got[p] >= 0;
            }
            const int from = int(std::max<qint64>(left, clip.x()));
            const int to = int(std::min<qint64>(left + chunkWidth, clip.x() + clip.width()));
            for (int y = first; complete && y <= last; ++y) {
                const qint64 at = qint64(y - top) * rowBytes;
                for (size_t p = 0; p < planes.size(); ++p)
                    spans[layout.planar ? size_t(planes[p]) : 0] =
                        std::span<const uint8_t>(buffers[p])
                            .subspan(size_t(std::min(at, got[p])),
                                     size_t(std::clamp<qint64>(got[p] - at, 0, rowBytes)));
                complete =
                    converter.convert(spans, int(from - left), to - from,
                                      rows.data() + size_t(y - first) * size_t(clip.width()) +
                                          size_t(from - clip.x()));
            }
        }
        if (!complete) break;
        for (int y = first; y <= last; ++y)
            scaler.addRow(rows.data() + size_t(y - first) * size_t(clip.width()));
    }
    if (scaler.rowsAdded() == 0) notATiff();
    return scaler.take();
}

class TiffBackend final : public Backend {
public:
    const char* name() const override { return "tiff"; }
    bool streamsRows() const override { return true; }

    bool recognises(QByteArrayView head) const override {
        return head.startsWith(QByteArrayView("II*\0", 4)) ||
               head.startsWith(QByteArrayView("MM\0*", 4)) ||
               head.startsWith(QByteArrayView("II+\0", 4)) ||
               head.startsWith(QByteArrayView("MM\0+", 4));
    }

    Header readHeader(QIODevice& device) const override {
        TiffFile file(device);
        TIFF* tiff = file.get();
        uint32_t width = 0, height = 0;
        if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width > INT_MAX ||
            height > INT_MAX)
            notATiff();
        if (!readable(tiff)) notATiff();

        Header header;
        header.stored = QSize(int(width), int(height));
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
        header.orientation = orientationTransformations(orientation);
        uint32_t iccLength = 0;
        void* icc = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
            header.iccProfile = QByteArray(static_cast<const char*>(icc), qsizetype(iccLength));
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        TiffFile file(device);
        TIFF* tiff = file.get();
        if (const auto layout = ownLayout(tiff))
            return decodeSamples(tiff, *layout, header.stored, clip, out);
        RgbaReader reader(tiff);

        // One band of converted rows (whole, or the clip's tiles across), and libtiff's own
        // buffer of one strip or tile.
        const int width = reader.width();
        if (width != header.stored.width()) notATiff();
        const auto [left, columns] = bandColumns(tiff, width, clip);
        const int band = bandHeight(tiff, header.stored.height());
        const qint64 bandBytes = qint64(columns) * band * 4;
        const qint64 libtiffBytes =
            TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
        if (bandBytes + libtiffBytes > limits::kMaxDecodedBytes) notATiff();
        std::vector<uint32_t> raster(size_t(columns) * size_t(band));

        AreaScaler scaler(clip.size(), out, decodedFormat(reader.hasAlpha()));
        // Bands start at a strip or a tile row, so that libtiff decodes each of them once.
        for (int top = clip.top() / band * band; top <= clip.bottom(); top += band) {
            checkInterruption();
            const int rows = std::min(band, header.stored.height() - top);
            if (!reader.read(raster.data(), left, top, columns, rows)) break;
            const int first = std::max(top, clip.top());
            const int last = std::min(top + rows - 1, clip.bottom());
            for (int y = first; y <= last; ++y) {
                uint32_t* row =
                    raster.data() + size_t(y - top) * size_t(columns) + size_t(clip.x() - left);
                toQRgb(row, clip.width());
                scaler.addRow(row);
            }
        }
        if (scaler.rowsAdded() == 0) notATiff();
        return scaler.take();
    }
};

}  // namespace

const Backend& tiffBackend() {
    static const TiffBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
