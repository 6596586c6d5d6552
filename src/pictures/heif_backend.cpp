/*
 * Opens a picture through libheif twice, each time from scratch: once for its size and ICC
 * profile, and once to decode it and scale the wanted part. Both passes go through primary(),
 * which has libheif read the device by way of the callbacks in kReader, and both end in
 * notReadable() when libheif reports an error there. The second pass relies on the header of the
 * first, so it checks that the size still agrees before it uses the clip. The backend itself holds
 * no data, so one constant instance serves all callers.
 */
#include "pictures/heif_backend.h"

#include <libheif/heif.h>

#include <memory>
#include <vector>

#include "pictures/area_scaler.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid HEIF picture"); }

// Turns libheif's error values into the one error callers see; it returns only when the call
// succeeded, so the lines after it can use the result.
void check(const heif_error& error) {
    if (error.code != heif_error_Ok) notReadable();
}

// libheif reads the file through the device, never by its path.
int64_t position(void* device) { return static_cast<QIODevice*>(device)->pos(); }

// libheif asks for an exact number of bytes, so a short read is a failure too: with 100 wanted and
// 60 left, the answer is -1.
int read(void* data, size_t size, void* device) {
    const qint64 wanted = qint64(size);
    return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), wanted) == wanted ? 0
                                                                                             : -1;
}

int seek(int64_t at, void* device) { return static_cast<QIODevice*>(device)->seek(at) ? 0 : -1; }

// The device's size is taken as final. A size past it is therefore answered at once as beyond the
// end, and libheif is never told to wait for more data.
heif_reader_grow_status waitForFileSize(int64_t size, void* device) {
    return size <= static_cast<QIODevice*>(device)->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the version of libheif's reader interface that these callbacks belong to. The
// table holds no device: that comes in with each call as the user pointer.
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

// The file's primary image, read from the device. libheif refuses anything larger than the
// loader's pixel limit while it reads the boxes, before a grid's tiles are looked at.
struct Primary {
    // Members are destroyed in reverse order, so the handle is released before the context it came
    // from. Keep the context first.
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
};

// The device has to outlive the result, since libheif may come back to it for the coded data when
// the image is decoded.
Primary primary(QIODevice& device) {
    Primary file{std::unique_ptr<heif_context, ContextDeleter>(heif_context_alloc()), nullptr};
    if (!file.context) notReadable();
    heif_context_set_maximum_image_size_limit(file.context.get(), 16384);
    check(heif_context_read_from_reader(file.context.get(), &kReader, &device, nullptr));
    // libheif hands out a plain pointer; it gets its owner only after the check, and until then
    // file.handle stays null.
    heif_image_handle* handle = nullptr;
    check(heif_context_get_primary_image_handle(file.context.get(), &handle));
    file.handle.reset(handle);
    return file;
}

// Only the two raw types carry ICC bytes; a profile given as code points (nclx) gives an empty
// array. A profile that cannot be read also counts as none instead of an error, so the picture can
// still be shown.
QByteArray iccProfile(heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
    if (icc.isEmpty() ||
        heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
        return {};
    return icc;
}

class HeifBackend final : public Backend {
public:
    const char* name() const override { return "heif"; }

    QList<QByteArray> mimeTypes() const override {
        return {"image/heif", "image/heic", "image/avif"};
    }

    bool recognises(QByteArrayView head) const override {
        // Twelve bytes hold the size of the first box, its type and the major brand, which is what
        // libheif needs for its answer.
        if (head.size() < 12) return false;
        const heif_filetype_result result =
            heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()), int(head.size()));
        // Anything short of a clear yes is refused, including a file that libheif says it may be
        // able to read.
        return result == heif_filetype_yes_supported;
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

    // libheif 1.15 decodes whole images only, grids included: the decoded picture is read row by
    // row into the scaler, then freed.
    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const Primary file = primary(device);
        // The clip is measured in the pixels of header.stored. If the device now gives a picture
        // of another size, the clip no longer fits it, so decoding stops here.
        if (QSize(heif_image_handle_get_width(file.handle.get()),
                  heif_image_handle_get_height(file.handle.get())) != header.stored)
            notReadable();
        const bool alpha = heif_image_handle_has_alpha_channel(file.handle.get());
        heif_image* decoded = nullptr;
        // Alpha is asked for only when the picture has it. The layout chosen here decides the 4 or
        // 3 bytes a pixel that the loop below steps by.
        check(heif_decode_image(file.handle.get(), &decoded, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                nullptr));
        const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
        int stride = 0;
        const uint8_t* pixels =
            heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        // The loop below indexes the plane directly, so the decoded image itself must cover the
        // clip: one that starts at x = 100 and is 50 wide needs at least 150 columns.
        if (!pixels ||
            heif_image_get_width(image.get(), heif_channel_interleaved) < clip.x() + clip.width() ||
            heif_image_get_height(image.get(), heif_channel_interleaved) < clip.y() + clip.height())
            notReadable();

        AreaScaler scaler(clip.size(), out,
                          alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        std::vector<QRgb> row(size_t(clip.width()));
        const int channels = alpha ? 4 : 3;
        for (int y = clip.y(); y < clip.y() + clip.height(); ++y) {
            // The stride counts bytes and may include padding, so rows are found by it and not by
            // width times channels. Within the row, a clip at x = 10 starts 40 bytes in with alpha
            // and 30 without.
            const uint8_t* p = pixels + qsizetype(y) * stride + qsizetype(clip.x()) * channels;
            for (QRgb& pixel : row) {
                // The pixels must match the format the scaler was given, which is premultiplied
                // when there is alpha: (200, 100, 0) at alpha 128 goes in as (100, 50, 0).
                pixel =
                    alpha ? qPremultiply(qRgba(p[0], p[1], p[2], p[3])) : qRgb(p[0], p[1], p[2]);
                p += channels;
            }
            // The scaler gets the clip's rows from top to bottom, exactly clip.height() of them,
            // before take() is called.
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
