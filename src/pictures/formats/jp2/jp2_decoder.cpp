/*
 * Drives one OpenJPEG decode from header to samples, with a QIODevice as the byte source. The
 * constructor picks the codec, hooks the read, skip, seek and message callbacks to the device and
 * to lastError_, then reads the header into image_. size(), resolutions() and layout() answer from
 * that header, so a caller can choose an area and a reduction before decode() fills the same
 * image_ with samples. Failed checks end in fail(), which throws, and the owning pointers then
 * release the library's objects.
 */
#include "pictures/formats/jp2/jp2_decoder.h"

#include <algorithm>
#include <limits>

#include "pictures/core/library_log.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// OpenJPEG's threads decode code-blocks side by side. A few are enough: each costs the worker
// a stack and a heap arena of its address space.
constexpr int kMaxThreads = 4;

QIODevice& deviceOf(void* data) { return *static_cast<QIODevice*>(data); }

// A short read is passed on with its real count. Both 0 (end of data) and a negative result (an
// error) become OPJ_SIZE_T(-1), OpenJPEG's mark for the end of the stream.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T bytes, void* data) {
    const qint64 got = deviceOf(data).read(static_cast<char*>(buffer), qint64(bytes));
    return got > 0 ? OPJ_SIZE_T(got) : OPJ_SIZE_T(-1);
}

// Skipping past the end leaves the device at its end and tells OpenJPEG the stream ended.
OPJ_OFF_T skipBytes(OPJ_OFF_T bytes, void* data) {
    QIODevice& device = deviceOf(data);
    // The skip is relative and may be negative. Landing exactly on the end is allowed; a target
    // before the start is treated like one past the end.
    const qint64 target = device.pos() + bytes;
    if (target < 0 || target > device.size()) {
        device.seek(device.size());
        return -1;
    }
    return device.seek(target) ? bytes : -1;
}

// Unlike a skip, a position out of range is refused without moving the device.
OPJ_BOOL seekTo(OPJ_OFF_T at, void* data) {
    QIODevice& device = deviceOf(data);
    return at >= 0 && at <= device.size() && device.seek(at) ? OPJ_TRUE : OPJ_FALSE;
}

void toLog(const char* message, void*) { logLibrary("OpenJPEG", message); }

// Here data is the decoder's lastError_: each new message replaces the one before, while the log
// receives them all.
void keepError(const char* message, void* data) {
    logLibrary("OpenJPEG", message);
    *static_cast<QString*>(data) = QString::fromUtf8(message).trimmed();
}

}  // namespace

// A head shorter than four bytes gives false, so the constructor then takes the JP2 codec.
bool isCodestream(QByteArrayView head) {
    return head.startsWith(QByteArrayView("\xFF\x4F\xFF\x51", 4));
}

Jp2Decoder::Jp2Decoder(QIODevice& device, bool forPixels) : device_(device) {
    // Peeking leaves the position alone, so the codec still reads these four bytes itself.
    const QByteArray head = device.peek(4);
    codec_.reset(opj_create_decompress(isCodestream(head) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    stream_.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec_ || !stream_) fail("OpenJPEG could not start");
    opj_codec_t* codec = codec_.get();
    opj_stream_t* stream = stream_.get();
    opj_set_info_handler(codec, toLog, nullptr);
    opj_set_warning_handler(codec, toLog, nullptr);
    opj_set_error_handler(codec, keepError, &lastError_);
    opj_stream_set_user_data(stream, &device_, nullptr);
    opj_stream_set_user_data_length(stream, OPJ_UINT64(std::max<qint64>(0, device.size())));
    opj_stream_set_read_function(stream, readBytes);
    opj_stream_set_skip_function(stream, skipBytes);
    opj_stream_set_seek_function(stream, seekTo);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec, &parameters)) fail("OpenJPEG could not start");
    // OpenJPEG takes a thread count only between the decoder's setup and the reading of the
    // header. With 16 processors this asks for 4, with one for 1.
    if (forPixels && opj_has_thread_support())
        opj_codec_set_threads(codec, std::clamp(opj_get_num_cpus(), 1, kMaxThreads));
    opj_image_t* image = nullptr;
    const bool read = opj_read_header(stream, codec, &image);
    // Owned before the result is looked at, so an image is freed even when the check below throws.
    image_.reset(image);
    if (!read || !image_ || image_->numcomps == 0 || image_->x1 <= image_->x0 ||
        image_->y1 <= image_->y0)
        fail("no JPEG 2000 header");
    // The steps dx and dy are divisors when the backend estimates memory, so a zero must not get
    // past here.
    for (OPJ_UINT32 c = 0; c < image_->numcomps; ++c) {
        const opj_image_comp_t& comp = image_->comps[c];
        if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31)
            fail("a component OpenJPEG cannot give");
    }
}

QSize Jp2Decoder::size() const {
    // The constructor has made sure that x1 > x0 and y1 > y0, so these unsigned differences cannot
    // wrap. A side beyond the range of int is held at its maximum instead of turning negative.
    const OPJ_UINT32 width = image_->x1 - image_->x0, height = image_->y1 - image_->y0;
    constexpr auto kMax = OPJ_UINT32(std::numeric_limits<int>::max());
    return QSize(int(std::min(width, kMax)), int(std::min(height, kMax)));
}

int Jp2Decoder::resolutions() const {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec_.get());
    if (!info) return 1;
    // Components with 6 and 4 levels give 4, so at most 3 can be dropped from the picture as a
    // whole.
    OPJ_UINT32 fewest = 33;
    if (info->m_default_tile_info.tccp_info)
        for (OPJ_UINT32 c = 0; c < info->nbcomps; ++c)
            fewest = std::min(fewest, info->m_default_tile_info.tccp_info[c].numresolutions);
    opj_destroy_cstr_info(&info);
    return int(std::clamp<OPJ_UINT32>(fewest, 1, 33));
}

Jp2Decoder::Layout Jp2Decoder::layout() const {
    Layout layout;
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec_.get());
    // Without the codestream's details the defaults stand: one tile and blocks of 64 by 64.
    if (!info) return layout;
    layout.tilesAcross = int(std::max<OPJ_UINT32>(1, info->tw));
    layout.tilesDown = int(std::max<OPJ_UINT32>(1, info->th));
    if (info->m_default_tile_info.tccp_info && info->nbcomps > 0) {
        // The smallest block of the components is kept for each side, since smaller blocks mean
        // more of them: widths of 64 and 32 (log2 6 and 5) give 5, and the memory estimate leans
        // high.
        layout.blockWidthLog2 = int(info->m_default_tile_info.tccp_info[0].cblkw);
        layout.blockHeightLog2 = int(info->m_default_tile_info.tccp_info[0].cblkh);
        for (OPJ_UINT32 c = 1; c < info->nbcomps; ++c) {
            layout.blockWidthLog2 =
                std::min(layout.blockWidthLog2, int(info->m_default_tile_info.tccp_info[c].cblkw));
            layout.blockHeightLog2 =
                std::min(layout.blockHeightLog2, int(info->m_default_tile_info.tccp_info[c].cblkh));
        }
    }
    opj_destroy_cstr_info(&info);
    return layout;
}

void Jp2Decoder::decode(QRect area, int reduction) {
    // Set before the area, because OpenJPEG works out the area's component sizes from the
    // reduction.
    if (!opj_set_decoded_resolution_factor(codec_.get(), OPJ_UINT32(reduction)))
        fail("no such resolution");
    // The whole picture needs no area call. Otherwise the picture's origin is added: with x0 =
    // 100, an area at x = 50 that is 200 wide runs from 150 to 350 on the reference grid.
    if (area != QRect(QPoint(), size()) &&
        !opj_set_decode_area(codec_.get(), image_.get(),
                             OPJ_INT32(image_->x0 + OPJ_UINT32(area.x())),
                             OPJ_INT32(image_->y0 + OPJ_UINT32(area.y())),
                             OPJ_INT32(image_->x0 + OPJ_UINT32(area.x() + area.width())),
                             OPJ_INT32(image_->y0 + OPJ_UINT32(area.y() + area.height()))))
        fail("no such area");
    if (!opj_decode(codec_.get(), stream_.get(), image_.get()) ||
        !opj_end_decompress(codec_.get(), stream_.get()))
        fail("the picture could not be decoded");
    // The library's success is not enough: once decode() returns, every component has a buffer and
    // sides above zero.
    for (OPJ_UINT32 c = 0; c < image_->numcomps; ++c) {
        const opj_image_comp_t& comp = image_->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0) fail("a component without samples");
    }
}

// The library's last error goes before the caller's words, which are used only when it reported
// none.
void Jp2Decoder::fail(const char* what) const {
    raise(err::kInvalidPicture,
          QStringLiteral("Invalid JPEG 2000 picture: %1")
              .arg(lastError_.isEmpty() ? QString::fromLatin1(what) : lastError_));
}

}  // namespace quorvane::pictures
