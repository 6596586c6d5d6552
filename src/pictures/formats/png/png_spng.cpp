// An interlaced PNG delivers its rows in seven passes, each with some pixels of rows all over the
// picture; they go to the downscaler as parts of those rows.
#include "pictures/formats/png/png_spng.h"

#include <algorithm>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backend.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::pictures {

void notAPng() { raise(err::kInvalidPicture, "Invalid PNG"); }

int readSpngDevice(spng_ctx*, void* user, void* dest, size_t length) {
    auto* device = static_cast<QIODevice*>(user);
    return device->read(static_cast<char*>(dest), qint64(length)) == qint64(length) ? 0
                                                                                    : SPNG_IO_EOF;
}

SpngContext startSpng(spng_rw_fn* reader, void* user, spng_ihdr& ihdr) {
    // The chunks' checksums already cover the compressed data; zlib's own is not checked again.
    SpngContext ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx) notAPng();
    spng_set_png_stream(ctx.get(), reader, user);
    spng_set_image_limits(ctx.get(), limits::kMaxSide, limits::kMaxSide);
    // Text, profiles and other chunks kept in memory: far more than any real file has. A chunk
    // other than the streamed image data is read whole, so its claimed length is bounded too:
    // a crafted iCCP chunk otherwise had libspng allocate 2 GB.
    spng_set_chunk_limits(ctx.get(), size_t(64) << 20, size_t(64) << 20);
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) notAPng();
    return ctx;
}

namespace {

// Whether a decoding error means the file ended early: the rows so far are then shown. Any other
// error (a checksum, the compressed data, a filter) refuses the file.
bool truncated(int status) {
    return status == SPNG_IO_EOF || status == SPNG_IO_ERROR || status == SPNG_EOF;
}

// Reads on after the last row to the end of the compressed data, whose checksum is checked there.
void finish(spng_ctx* ctx) {
    const int status = spng_decode_chunks(ctx);
    if (status != 0 && !truncated(status)) notAPng();
}

// Where the next row left the decoder: more rows follow, it was the last (the data's checksum
// checked), or the file ended before it.
enum class RowRead { More, Last, Ended };

// Decodes the next row into `row`, its place into info. Refuses damaged data.
RowRead readRow(spng_ctx* ctx, std::vector<uchar>& row, spng_row_info& info) {
    if (spng_get_row_info(ctx, &info) != 0) return RowRead::Ended;
    const int status = spng_decode_row(ctx, row.data(), row.size());
    if (truncated(status)) return RowRead::Ended;
    if (status != 0 && status != SPNG_EOI) notAPng();
    if (status != SPNG_EOI) return RowRead::More;
    finish(ctx);
    return RowRead::Last;
}

bool hasAlpha(spng_ctx* ctx, const spng_ihdr& ihdr) {
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
        ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA)
        return true;
    spng_trns trns;
    return spng_get_trns(ctx, &trns) == 0;
}

// count pixels of libspng's RGBA8 or RGB8 rows as premultiplied ARGB.
void toArgb(const uchar* in, QRgb* out, int count, bool alpha) {
    if (!alpha) {
        for (int i = 0; i < count; ++i, in += 3) out[i] = qRgb(in[0], in[1], in[2]);
        return;
    }
    for (int i = 0; i < count; ++i, in += 4) {
        const QRgb pixel = qRgba(in[0], in[1], in[2], in[3]);
        out[i] = in[3] == 255 ? pixel : qPremultiply(pixel);
    }
}

}  // namespace

QImage decodeWithSpng(spng_rw_fn* reader, void* user, QSize stored, QRect clip, QSize out) {
    spng_ihdr ihdr;
    const SpngContext ctx = startSpng(reader, user, ihdr);
    if (stored.isValid() && QSize(int(ihdr.width), int(ihdr.height)) != stored) notAPng();
    const bool alpha = hasAlpha(ctx.get(), ihdr);
    const int format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    if (spng_decode_image(ctx.get(), nullptr, 0, format,
                          SPNG_DECODE_PROGRESSIVE | (alpha ? SPNG_DECODE_TRNS : 0)) != 0)
        notAPng();

    const size_t rowBytes = size_t(ihdr.width) * (alpha ? 4 : 3);
    const QImage::Format outFormat = decodedFormat(alpha);
    AreaScaler scaler(clip.size(), out, outFormat);
    std::vector<QRgb> argb(clip.width());
    const size_t skip = size_t(clip.x()) * (alpha ? 4 : 3);
    auto add = [&](const uchar* row) {
        toArgb(row + skip, argb.data(), clip.width(), alpha);
        scaler.addRow(argb.data());
    };

    std::vector<uchar> row(rowBytes);
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        for (;;) {
            checkInterruption();
            spng_row_info info;
            const RowRead read = readRow(ctx.get(), row, info);
            if (read == RowRead::Ended) break;
            const int y = int(info.row_num);
            if (y >= clip.y()) add(row.data());
            if (read == RowRead::Last || y >= clip.bottom()) break;
        }
        if (scaler.rowsAdded() == 0) notAPng();
        return scaler.take();
    }

    // Interlaced: a pass brings the pixels of every kColumnStep-th column from
    // kFirstColumn on; the others are zero in the part handed on.
    constexpr int kFirstColumn[] = {0, 4, 0, 2, 0, 1, 0}, kColumnStep[] = {8, 8, 4, 4, 2, 2, 1};
    const int bytesPerPixel = alpha ? 4 : 3;
    bool any = false;
    for (;;) {
        checkInterruption();
        spng_row_info info;
        const RowRead read = readRow(ctx.get(), row, info);
        if (read == RowRead::Ended) break;
        any = true;
        const int y = int(info.row_num), pass = std::clamp(int(info.pass), 0, 6);
        if (y >= clip.y() && y <= clip.bottom()) {
            std::fill(argb.begin(), argb.end(), 0u);
            const int step = kColumnStep[pass];
            const int from = kFirstColumn[pass] +
                             std::max(0, clip.x() - kFirstColumn[pass] + step - 1) / step * step;
            for (int x = from; x <= clip.right(); x += step)
                toArgb(row.data() + size_t(x) * bytesPerPixel, &argb[size_t(x - clip.x())], 1,
                       alpha);
            scaler.addRowPart(y - clip.y(), argb.data());
        }
        if (read == RowRead::Last) break;
    }
    if (!any) notAPng();
    return scaler.take();
}

}  // namespace quorvane::pictures
