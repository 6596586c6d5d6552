// JPEG through libjpeg-turbo: at 1/2, 1/4 or 1/8 of its size in the inverse DCT where that still
// has the pixels asked for, only the clip's columns (jpeg_crop_scanline), the rows above it
// skipped (jpeg_skip_scanlines), and every row streamed into the downscaler. Skipping rows still
// decodes their Huffman codes, so a clip far down a file of one scan starts from the row index
// instead (jpeg_row_index, jpeg_splice): just above the clip, with the decoder's state there,
// learnt by the first decode that needs it and kept for the file's later ones. A CMYK picture is
// converted to sRGB through its profile here; other colours are left to the loader.

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <optional>
#include <vector>

#include "pictures/colour/colour.h"
#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/interruption.h"
#include "pictures/formats/jpeg/jpeg_decompressor.h"
#include "pictures/formats/jpeg/jpeg_frame.h"
#include "pictures/formats/jpeg/jpeg_index_cache.h"
#include "pictures/formats/jpeg/jpeg_row_index.h"
#include "pictures/formats/jpeg/jpeg_scan_layout.h"
#include "pictures/formats/jpeg/jpeg_splice.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notAJpeg() { raise(err::kInvalidPicture, "Invalid JPEG"); }

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_BGRX;  // QImage's RGB32 in memory
#else
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_XRGB;
#endif

// Reads the markers up to the first scan, keeping EXIF and ICC ones; false when libjpeg cannot.
bool readMarkers(Decompressor& d) {
    if (setjmp(d.error.jump)) return false;
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    return true;
}

QImageIOHandler::Transformations orientation(const Decompressor& d) {
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m; m = m->next) {
        const QByteArrayView data(reinterpret_cast<const char*>(m->data),
                                  qsizetype(m->data_length));
        if (m->marker == JPEG_APP0 + 1 && data.startsWith(QByteArrayView("Exif\0\0", 6)))
            return exifOrientation(data);
    }
    return QImageIOHandler::TransformationNone;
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

// The scale to decode `clip` at for `out` pixels: the smallest of 1/8, 1/4 and 1/2 that still
// has them, where the clip's edges fall on whole d x d squares (or the picture's edge), so that
// every decoded pixel is the average of pixels of the clip alone.
int denominatorFor(QSize stored, QRect clip, QSize out) {
    const int x1 = clip.x() + clip.width(), y1 = clip.y() + clip.height();
    for (int d : {8, 4, 2}) {
        const bool aligned = clip.x() % d == 0 && clip.y() % d == 0 &&
                             (x1 % d == 0 || x1 == stored.width()) &&
                             (y1 % d == 0 || y1 == stored.height());
        if (aligned && (x1 + d - 1) / d - clip.x() / d >= out.width() &&
            (y1 + d - 1) / d - clip.y() / d >= out.height())
            return d;
    }
    return 1;
}

// The clip's decoded pixels at 1/den, the part of every one of them the clip has.
QRect scaledClip(QSize stored, QRect clip, int den) {
    const QRect decoded(0, 0, (stored.width() + den - 1) / den, (stored.height() + den - 1) / den);
    return QRect(QPoint(clip.x() / den, clip.y() / den),
                 QPoint((clip.right() + den) / den - 1, (clip.bottom() + den) / den - 1)) &
           decoded;
}

bool startDecompress(Decompressor& d, int denominator, bool cmyk) {
    if (setjmp(d.error.jump)) return false;
    d.info.scale_num = 1;
    d.info.scale_denom = unsigned(denominator);
    d.info.out_color_space = cmyk ? JCS_CMYK : kRgb32;
    jpeg_start_decompress(&d.info);
    return true;
}

// Decodes only the columns from x on, width of them; the clip's first column in a decoded row,
// or -1.
int cropColumns(Decompressor& d, int x, int width) {
    if (x == 0 && width == int(d.info.output_width)) return 0;
    if (setjmp(d.error.jump)) return -1;
    JDIMENSION offset = JDIMENSION(x), columns = JDIMENSION(width);
    jpeg_crop_scanline(&d.info, &offset, &columns);
    return x - int(offset);
}

bool skipRows(Decompressor& d, int rows) {
    if (rows == 0) return true;
    if (setjmp(d.error.jump)) return false;
    return jpeg_skip_scanlines(&d.info, JDIMENSION(rows)) == JDIMENSION(rows);
}

bool readRow(Decompressor& d, uchar* row) {
    if (setjmp(d.error.jump)) return false;
    JSAMPROW rows[] = {row};
    return jpeg_read_scanlines(&d.info, rows, 1) == 1;
}

// The rows of `scaled` (decoded pixels), from the first on, averaged into `out` pixels. A file
// of one scan that ends before the first of them gives VbError 481.
QImage streamRows(Decompressor& d, QRect scaled, int firstColumn, QSize out,
                  const QByteArray& icc) {
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    const bool inverted = d.info.saw_Adobe_marker;
    std::vector<uchar> row(size_t(d.info.output_width) * 4);
    std::vector<QRgb> converted(cmyk ? size_t(scaled.width()) : 0);
    std::optional<CmykToSrgb> convert;
    if (cmyk) convert.emplace(icc, inverted);
    AreaScaler scaler(scaled.size(), out, QImage::Format_RGB32);
    int fromFile = 0;  // rows decoded before the file ended, not filled in by libjpeg
    for (int y = 0; y < scaled.height(); ++y) {
        checkInterruption();
        if (!readRow(d, row.data())) break;
        if (!d.error.dataEnded) ++fromFile;
        const uchar* from = row.data() + size_t(firstColumn) * 4;
        if (cmyk) {
            convert->convert(from, converted.data(), scaled.width());
            scaler.addRow(converted.data());
        } else {
            scaler.addRow(reinterpret_cast<const QRgb*>(from));
        }
    }
    // A file of several scans was read to its end before the first row: its rows show what the
    // scans that came had.
    if (scaler.rowsAdded() == 0 || (fromFile == 0 && !jpeg_has_multiple_scans(&d.info))) notAJpeg();
    return scaler.take();
}

// The MCU columns of a file without restart markers to decode of a clip's `scaled` pixels at
// 1/den, between points of the index: those of the clip and one more on either side, which its
// edges are upsampled from. Nothing when that is every column.
struct Columns {
    int from = 0, to = 0;
};
std::optional<Columns> columnsOf(const JpegRowIndex& index, QRect scaled, int den) {
    const JpegScanLayout& layout = index.layout();
    const int step = index.columnStep(), perRow = layout.mcusPerRow;
    if (step == 0) return {};
    const int first = scaled.x() * den / layout.mcuWidth;
    const int end = std::min(perRow, ((scaled.right() + 1) * den + layout.mcuWidth - 1) /
                                         layout.mcuWidth);  // after the last
    const Columns columns{std::max(0, first - 1) / step * step,
                          std::min(perRow, (end + step) / step * step)};
    if (columns.from == 0 && columns.to == perRow) return {};
    return columns;
}

// The clip decoded from the row index, from the MCU row above its first instead of from the top;
// nothing when the file has no index that far or its stream cannot be made, and the caller
// decodes from the top.
std::optional<QImage> decodeFromIndex(QIODevice& device, const Header& header, QRect clip,
                                      QSize out, int den) {
    // The clip starts in the first two MCU rows (at most 16 pixels high each): nothing to skip.
    if (clip.y() < 16 || !jpeg_index_cache::used()) return {};
    const std::optional<JpegScanLayout> layout = readScanLayout(device);
    if (!layout || QSize(layout->width, layout->height) != header.stored) return {};
    // The row above the clip's first is decoded too: its last rows upsample the clip's first.
    const std::optional<SpliceStart> start = spliceStart(*layout, clip.y() / layout->mcuHeight - 1);
    if (!start) return {};
    const std::shared_ptr<JpegRowIndex> index = jpeg_index_cache::indexFor(device, *layout);
    if (!index) return {};
    const QRect scaled = scaledClip(header.stored, clip, den);
    // The clip's last row of MCUs and the one after it, which its last rows are upsampled with:
    // the data must be followed that far.
    const int lastPixel = std::min((scaled.bottom() + 1) * den, layout->height) - 1;
    const int last = std::min(layout->mcuRows - 1, lastPixel / layout->mcuHeight + 1);
    if (!index->followsThrough(device, last)) return {};
    std::optional<JpegSplice> splice;
    if (const std::optional<Columns> columns = columnsOf(*index, scaled, den)) {
        // Only the clip's columns of MCUs, one more on either side, come from the file.
        const auto spans = index->spans(device, start->row, last, columns->from, columns->to);
        if (!spans) return {};
        splice = spliceColumns(*index, start->row, *spans, columns->from, columns->to, device);
    } else {
        const std::optional<JpegRowEntry> entry = index->entry(device, start->row);
        if (!entry) return {};
        splice = spliceAt(*index, *start, *entry, device);
    }
    if (!splice) return {};
    const int shift = splice->shift / den;
    Decompressor d(device, std::move(splice->pieces));
    if (!readMarkers(d) || int(d.info.image_height) != splice->height) return {};
    const bool cmyk = d.info.num_components == 4;
    const QByteArray icc = cmyk ? iccProfile(d) : QByteArray();
    if (!startDecompress(d, den, cmyk)) return {};
    if (scaled.width() < out.width() || scaled.height() < out.height()) return {};
    const int firstColumn = cropColumns(d, scaled.x(), scaled.width());
    if (firstColumn < 0 || !skipRows(d, scaled.y() - shift)) return {};
    jpeg_index_cache::countDecodeFromIndex();
    return streamRows(d, scaled, firstColumn, out, icc);
}

class JpegBackend final : public Backend {
public:
    const char* name() const override { return "jpeg"; }
    bool streamsRows() const override { return true; }

    bool recognises(QByteArrayView head) const override {
        return head.startsWith(QByteArrayView("\xFF\xD8\xFF", 3));
    }

    Header readHeader(QIODevice& device) const override {
        Decompressor d(device);
        if (!readMarkers(d)) notAJpeg();
        Header header;
        header.stored = QSize(int(d.info.image_width), int(d.info.image_height));
        header.orientation = orientation(d);
        // A CMYK picture's profile is applied while it decodes.
        if (d.info.num_components != 4) header.iccProfile = iccProfile(d);
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const int den = denominatorFor(header.stored, clip, out);
        if (std::optional<QImage> image = decodeFromIndex(device, header, clip, out, den))
            return *image;
        if (!device.seek(0)) notAJpeg();
        Decompressor d(device);
        if (!readMarkers(d)) notAJpeg();
        if (QSize(int(d.info.image_width), int(d.info.image_height)) != header.stored) notAJpeg();
        const bool cmyk = d.info.num_components == 4;
        const QByteArray icc = cmyk ? iccProfile(d) : QByteArray();
        if (!startDecompress(d, den, cmyk)) notAJpeg();
        const QRect scaled = scaledClip(header.stored, clip, den);
        if (scaled.width() < out.width() || scaled.height() < out.height()) notAJpeg();
        const int firstColumn = cropColumns(d, scaled.x(), scaled.width());
        if (firstColumn < 0 || !skipRows(d, scaled.y())) notAJpeg();
        return streamRows(d, scaled, firstColumn, out, icc);
    }

    // All DCT coefficients when the file has more than one scan. A header that cannot be walked
    // counts as the worst case, three full-size components.
    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        const std::optional<JpegFrame> frame = readJpegFrame(device);
        if (!frame) return qint64(header.stored.width()) * header.stored.height() * 3 * 2;
        return frame->multiScan ? frame->coefficientBytes() : 0;
    }
};

}  // namespace

const Backend& jpegBackend() {
    static const JpegBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
