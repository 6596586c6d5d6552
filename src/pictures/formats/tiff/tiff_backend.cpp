// TIFF through libtiff: the first page, by strips or by rows of tiles.

#include <tiffio.h>

#include <QRgb>
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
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

// A damaged file is refused or shown partly through the return values; libtiff prints nothing.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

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
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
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
        char message[1024];
        if (!TIFFRGBAImageOK(tiff, message)) notATiff();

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
