#include "pictures/jpeg_colour.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "pictures/colour.h"

namespace quorvane::pictures {

namespace {

// libjpeg reads through this source from the device, a block at a time.
struct DeviceSource {
    jpeg_source_mgr manager{};
    QIODevice* device = nullptr;
    std::array<JOCTET, 2048> buffer{};  // small: mostly only the header is read
};

constexpr std::array<JOCTET, 2> kEndOfImage{0xFF, 0xD9};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    const qint64 got = source->device->read(reinterpret_cast<char*>(source->buffer.data()),
                                            qint64(source->buffer.size()));
    if (got <= 0) {
        // A truncated file ends here: libjpeg fills what is missing and warns.
        source->manager.next_input_byte = kEndOfImage.data();
        source->manager.bytes_in_buffer = kEndOfImage.size();
        return TRUE;
    }
    source->manager.next_input_byte = source->buffer.data();
    source->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    while (count > long(source->manager.bytes_in_buffer)) {
        count -= long(source->manager.bytes_in_buffer);
        fillInputBuffer(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr) {}

// libjpeg's errors end the program by default; here they jump back to the caller.
struct ErrorManager {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void silent(j_common_ptr, int) {}

// A decompressor reading from the device. Everything it owns lives in it, so a jump back from
// an error leaves nothing behind that needs a destructor.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager error;
    DeviceSource source;

    explicit Decompressor(QIODevice& device) {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = errorExit;
        error.manager.emit_message = silent;
        jpeg_create_decompress(&info);
        source.device = &device;
        source.manager.init_source = initSource;
        source.manager.fill_input_buffer = fillInputBuffer;
        source.manager.skip_input_data = skipInputData;
        source.manager.resync_to_restart = jpeg_resync_to_restart;
        source.manager.term_source = termSource;
        info.src = &source.manager;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Reads the header; false when libjpeg cannot.
bool readHeader(Decompressor& d) {
    if (setjmp(d.error.jump)) return false;
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    return true;
}

QByteArray iccProfile(Decompressor& d) {
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (setjmp(d.error.jump)) return {};
    if (!jpeg_read_icc_profile(&d.info, &data, &length) || !data) return {};
    QByteArray icc(reinterpret_cast<const char*>(data), qsizetype(length));
    free(data);  // NOLINT(cppcoreguidelines-no-malloc): libjpeg allocated it with malloc
    return icc;
}

// Decodes the scaled rows into `cmyk` (width * 4 bytes a row, rows of the clip only). Returns
// the number of rows decoded, or -1 when decoding could not start.
int decodeRows(Decompressor& d, int denominator, QRect clip, std::vector<uchar>& cmyk,
               std::vector<uchar>& row) {
    if (setjmp(d.error.jump)) return d.info.output_scanline > 0 ? int(d.info.output_scanline) : -1;
    d.info.out_color_space = JCS_CMYK;
    d.info.scale_num = 1;
    d.info.scale_denom = unsigned(denominator);
    jpeg_start_decompress(&d.info);
    if (int(d.info.output_width) < clip.x() + clip.width() ||
        int(d.info.output_height) < clip.y() + clip.height())
        return -1;
    row.resize(size_t(d.info.output_width) * 4);
    while (int(d.info.output_scanline) < clip.y() + clip.height()) {
        JSAMPROW rows[] = {row.data()};
        const int y = int(d.info.output_scanline);
        if (jpeg_read_scanlines(&d.info, rows, 1) != 1) return y;
        if (y >= clip.y())
            std::copy_n(row.data() + size_t(clip.x()) * 4, size_t(clip.width()) * 4,
                        cmyk.data() + size_t(y - clip.y()) * size_t(clip.width()) * 4);
    }
    return int(d.info.output_scanline);
}

}  // namespace

JpegColour readJpegColour(QIODevice& device) {
    Decompressor d(device);
    if (!readHeader(d)) return {};
    return {iccProfile(d), d.info.num_components == 4};
}

QImage decodeCmykJpeg(QIODevice& device, int denominator, QRect clip, const QByteArray& icc) {
    Decompressor d(device);
    if (!readHeader(d) || d.info.num_components != 4) return {};
    // Adobe's files, which carry its marker, store 255 - ink.
    const bool inverted = d.info.saw_Adobe_marker;
    std::vector<uchar> cmyk(size_t(clip.width()) * size_t(clip.height()) * 4, inverted ? 255 : 0);
    std::vector<uchar> row;
    if (decodeRows(d, denominator, clip, cmyk, row) <= 0) return {};

    const CmykToSrgb convert(icc, inverted);
    QImage image(clip.size(), QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < clip.height(); ++y)
        convert.convert(cmyk.data() + size_t(y) * size_t(clip.width()) * 4,
                        reinterpret_cast<QRgb*>(image.scanLine(y)), clip.width());
    return image;
}

}  // namespace quorvane::pictures
