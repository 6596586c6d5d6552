// HEIF pictures (HEIC, whose images are HEVC) through libheif. AVIF files go to the AVIF
// backend, which is asked first.

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/colour/nclx_colour.h"
#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid HEIF picture"); }

// libheif bounds both sides by one number: the side of a square of the loader's kMaxPixels
// (16384), so that what it lets through stays within the loader's limits.
constexpr int squareSide(qint64 pixels) {
    int side = 0;
    while (qint64(side + 1) * (side + 1) <= pixels) ++side;
    return side;
}
constexpr int kMaxHeifSide = squareSide(limits::kMaxPixels);
static_assert(kMaxHeifSide <= limits::kMaxSide);

void check(const heif_error& error) {
    if (error.code != heif_error_Ok) notReadable();
}

// libheif reads the file through the device, never by its path.
int64_t position(void* device) { return static_cast<QIODevice*>(device)->pos(); }

int read(void* data, size_t size, void* device) {
    const qint64 wanted = qint64(size);
    return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), wanted) == wanted ? 0
                                                                                             : -1;
}

int seek(int64_t at, void* device) { return static_cast<QIODevice*>(device)->seek(at) ? 0 : -1; }

heif_reader_grow_status waitForFileSize(int64_t size, void* device) {
    return size <= static_cast<QIODevice*>(device)->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kReader{1, position, read, seek, waitForFileSize};

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The file's primary image, read from the device. libheif refuses anything larger than the
// loader's pixel limit while it reads the boxes, before a grid's tiles are looked at.
struct Primary {
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
};

Primary primary(QIODevice& device) {
    Primary file{std::unique_ptr<heif_context, ContextDeleter>(heif_context_alloc()), nullptr};
    if (!file.context) notReadable();
    heif_context_set_maximum_image_size_limit(file.context.get(), kMaxHeifSide);
    check(heif_context_read_from_reader(file.context.get(), &kReader, &device, nullptr));
    heif_image_handle* handle = nullptr;
    check(heif_context_get_primary_image_handle(file.context.get(), &handle));
    file.handle.reset(handle);
    return file;
}

// The embedded ICC profile, or one for the colours the nclx box names.
QByteArray iccProfile(heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_nclx) {
        // libheif 1.15 may hand out the profile it allocated together with an error (for
        // values it does not know): it is freed on every path.
        heif_color_profile_nclx* nclx = nullptr;
        const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &nclx);
        const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
        if (error.code != heif_error_Ok || !owned) return {};
        return nclxProfile(int(owned->color_primaries), int(owned->transfer_characteristics));
    }
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
    if (icc.isEmpty() ||
        heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
        return {};
    return icc;
}

using Image = std::unique_ptr<heif_image, ImageDeleter>;

// The primary image decoded into `colorspace`: planes of R, G and B for heif_colorspace_RGB,
// or whatever libheif gives as it decodes for heif_colorspace_undefined.
Image decodeAs(heif_image_handle* handle, heif_colorspace colorspace) {
    heif_image* decoded = nullptr;
    check(heif_decode_image(
        handle, &decoded, colorspace,
        colorspace == heif_colorspace_RGB ? heif_chroma_444 : heif_chroma_undefined, nullptr));
    return Image(decoded);
}

bool rgbOrGrey(const heif_image* image) {
    const heif_colorspace colorspace = heif_image_get_colorspace(image);
    return (colorspace == heif_colorspace_RGB &&
            heif_image_get_chroma_format(image) == heif_chroma_444) ||
           colorspace == heif_colorspace_monochrome;
}

// One channel of a decoded image within the clip, as rows of 8-bit samples: the plane's own rows,
// or its samples of more than 8 bits (stored in 16) rounded to 8.
class Channel {
public:
    Channel(const heif_image* image, heif_channel channel, QRect clip) : clip_(clip) {
        data_ = heif_image_get_plane_readonly(image, channel, &stride_);
        const int storage = heif_image_get_bits_per_pixel(image, channel);
        const int bits = heif_image_get_bits_per_pixel_range(image, channel);
        if (!data_ || heif_image_get_width(image, channel) < clip.x() + clip.width() ||
            heif_image_get_height(image, channel) < clip.y() + clip.height() ||
            !(storage == 8 || (storage == 16 && bits > 8 && bits <= 16)))
            notReadable();
        if (storage == 16) {
            maximum_ = (1u << bits) - 1;
            narrowed_.resize(size_t(clip.width()));
        }
    }

    const uint8_t* row(int y) {
        const uint8_t* line = data_ + qsizetype(y) * stride_;
        if (maximum_ == 0) return line + clip_.x();
        const auto* wide = reinterpret_cast<const uint16_t*>(line) + clip_.x();
        for (size_t x = 0; x < narrowed_.size(); ++x)
            narrowed_[x] =
                uint8_t((std::min<uint32_t>(wide[x], maximum_) * 255 + maximum_ / 2) / maximum_);
        return narrowed_.data();
    }

private:
    QRect clip_;
    const uint8_t* data_ = nullptr;
    int stride_ = 0;
    uint32_t maximum_ = 0;  // the largest sample of a plane wider than 8 bits; 0 for 8 bits
    std::vector<uint8_t> narrowed_;
};

// Brands of HEVC pictures (heic, heix and their multi-view and scalable kinds), of HEVC
// sequences (hevc, hevx, ...), and the codec-free structural brands of HEIF files.
constexpr const char* kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                       "hevm", "hevs", "mif1", "mif2", "msf1"};

class HeifBackend final : public Backend {
public:
    const char* name() const override { return "heif"; }

    QList<QByteArray> mimeTypes() const override { return {"image/heif", "image/heic"}; }

    // What libheif calls supported by its major brand, and any file whose ftyp box names, as
    // major or compatible brand, HEVC pictures or sequences or the structure of HEIF (mif1,
    // mif2, msf1) without a codec: libheif then reads the primary item, whatever its codec,
    // and refuses one it cannot decode when the header is read. AVIF files never come here:
    // the AVIF backend is asked first and takes every file that names an AVIF brand.
    bool recognises(QByteArrayView head) const override {
        if (head.size() < 12) return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
        if (heif_check_filetype(bytes, int(head.size())) == heif_filetype_yes_supported)
            return true;
        if (head.sliced(4, 4) != QByteArrayView("ftyp")) return false;
        const qsizetype boxSize =
            qsizetype(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
        const qsizetype end = std::min(head.size(), boxSize);
        // The major brand, then the compatible brands after the minor version.
        for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
            const QByteArrayView brand = head.sliced(at, 4);
            for (const char* known : kHeifBrands)
                if (brand == QByteArrayView(known, 4)) return true;
        }
        return false;
    }

    // Loads the decoder plugins (libde265 for HEVC, dav1d or aom for AV1).
    void prepare() const override {
        heif_init(nullptr);
        heif_have_decoder_for_format(heif_compression_HEVC);
        heif_have_decoder_for_format(heif_compression_AV1);
    }

    // libheif applies the picture's own rotation, mirroring and crop (irot, imir, clap) and
    // gives the size after them, so the stored size is already upright.
    Header readHeader(QIODevice& device) const override {
        const Primary file = primary(device);
        Header header;
        header.stored = QSize(heif_image_handle_get_width(file.handle.get()),
                              heif_image_handle_get_height(file.handle.get()));
        header.iccProfile = iccProfile(file.handle.get());
        return header;
    }

    // libheif 1.15 decodes whole images only and gives planes of R, G and B (or grey); they are
    // read as they are, row by row into the scaler, since interleaved pixels would cost another
    // buffer of the whole picture. A grid's tiles keep libheif's own threads: one thread saves
    // little memory and takes longer.
    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const Primary file = primary(device);
        if (QSize(heif_image_handle_get_width(file.handle.get()),
                  heif_image_handle_get_height(file.handle.get())) != header.stored)
            notReadable();
        Image image = decodeAs(file.handle.get(), heif_colorspace_undefined);
        // A libheif that gives the stored YCbCr planes is asked for RGB planes instead.
        if (!rgbOrGrey(image.get())) image = decodeAs(file.handle.get(), heif_colorspace_RGB);

        const bool grey = heif_image_get_colorspace(image.get()) == heif_colorspace_monochrome;
        const int width = clip.width();
        Channel red(image.get(), grey ? heif_channel_Y : heif_channel_R, clip);
        Channel green(image.get(), grey ? heif_channel_Y : heif_channel_G, clip);
        Channel blue(image.get(), grey ? heif_channel_Y : heif_channel_B, clip);
        const bool alpha = heif_image_has_channel(image.get(), heif_channel_Alpha);
        std::optional<Channel> opacity;
        if (alpha) opacity.emplace(image.get(), heif_channel_Alpha, clip);
        const bool premultiplied = heif_image_is_premultiplied_alpha(image.get());

        AreaScaler scaler(clip.size(), out, decodedFormat(alpha));
        std::vector<QRgb> row(static_cast<size_t>(width));
        for (int y = clip.y(); y < clip.y() + clip.height(); ++y) {
            const uint8_t* r = red.row(y);
            const uint8_t* g = green.row(y);
            const uint8_t* b = blue.row(y);
            if (!alpha) {
                for (int x = 0; x < width; ++x) row[size_t(x)] = qRgb(r[x], g[x], b[x]);
            } else {
                const uint8_t* a = opacity->row(y);
                for (int x = 0; x < width; ++x) {
                    row[size_t(x)] = premultipliedPixel(r[x], g[x], b[x], a[x], premultiplied);
                }
            }
            scaler.addRow(row.data());
        }
        return scaler.take();
    }
};

}  // namespace

const Backend& heifBackend() {
    static const HeifBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
