/*
 * Writes PNG, JPEG, BMP and GIF files without needing a whole decoded picture, and measures how
 * well a picture was scaled. Several writers pull their pixels from a RowSource one row at a time,
 * so the buffers for these stay at the size of a row. The plain PNG and JPEG writers instead
 * compress a few typical rows once and repeat the compressed bytes, repairing checksums, markers
 * and sizes around them. The last two functions work on whole images: one computes a reference
 * reduction and the other the distance between two results.
 */
#include "support/streamed_pictures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvane::testing {

// The function keeps its own converted image, so the original may go. `row` must have room for the
// image's full width.
RowSource rowsOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return [argb](int y, QRgb* row) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::copy(line, line + argb.width(), row);
    };
}

// Opaque black where x + y is even, as at (0, 0), and opaque white elsewhere.
void checkerboardRow(int y, QRgb* row, int width) {
    for (int x = 0; x < width; ++x) row[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
}

namespace {

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

// Feeds the encoder one row at a time. The file is declared before the context, so the context is
// freed first, while the stream it writes to is still open. After a failure an incomplete file may
// remain at the path.
bool writePng(const QString& path, QSize size, const RowSource& rows, const PngOptions& options) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(QFile::encodeName(path).constData(), "wb"));
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!file || !ctx) return false;
    spng_set_png_file(ctx.get(), file.get());
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.compression);
    spng_ihdr ihdr = {};
    ihdr.width = quint32(size.width());
    ihdr.height = quint32(size.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = options.alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    ihdr.interlace_method = options.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return false;

    // Declared outside the block so that the bytes stay alive until the last row is encoded.
    QByteArray exif;
    if (options.exifOrientation > 0) {
        // Big-endian TIFF: one directory with one entry, Orientation (SHORT, 1 value).
        exif = QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
        // Byte 19 is the low half of the big-endian value that starts at 18, after the header (8),
        // the entry count (2), the tag (2), the type (2) and the value count (4).
        exif[19] = char(options.exifOrientation);
        spng_exif chunk = {size_t(exif.size()), exif.data()};
        if (spng_set_exif(ctx.get(), &chunk) != 0) return false;
    }
    QByteArray profile = options.iccProfile;
    if (!profile.isEmpty()) {
        spng_iccp iccp = {};
        std::snprintf(iccp.profile_name, sizeof iccp.profile_name, "test profile");
        iccp.profile_len = size_t(profile.size());
        iccp.profile = profile.data();
        if (spng_set_iccp(ctx.get(), &iccp) != 0) return false;
    }

    const int format = SPNG_FMT_PNG;
    // With no image and the progressive flag, this only prepares for the rows to come; the
    // finalize flag has the end of the file written after the last row.
    if (spng_encode_image(ctx.get(), nullptr, 0, format,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return false;
    const int channels = options.alpha ? 4 : 3;
    std::vector<QRgb> argb(size.width());
    std::vector<uchar> bytes(size_t(size.width()) * channels);
    auto rowBytes = [&](int y) {
        rows(y, argb.data());
        for (int x = 0; x < size.width(); ++x) {
            uchar* p = bytes.data() + size_t(x) * channels;
            p[0] = uchar(qRed(argb[x])), p[1] = uchar(qGreen(argb[x])),
            p[2] = uchar(qBlue(argb[x]));
            if (options.alpha) p[3] = uchar(qAlpha(argb[x]));
        }
    };
    // The encoder names the row it wants next. Interlaced output asks for rows out of order and
    // more than once, so `rows` must be able to give any row repeatedly.
    for (;;) {
        spng_row_info info;
        if (spng_get_row_info(ctx.get(), &info) != 0) return false;
        rowBytes(int(info.row_num));
        const int status = spng_encode_row(ctx.get(), bytes.data(), bytes.size());
        // The end is reported as a non-zero status with the last row, so it has to be tested
        // before the errors.
        if (status == SPNG_EOI) return true;
        if (status != 0) return false;
    }
}

namespace {

// Raw deflate blocks for some bytes, ending on a byte boundary and referring to nothing before
// them, so that such pieces can follow each other in one stream; with the bytes' Adler-32.
struct DeflatePiece {
    QByteArray compressed;
    // The checksum and the length are those of the uncompressed bytes, as adler32_combine() needs
    // them.
    uLong adler = 0;
    uLong length = 0;
};

DeflatePiece deflatePiece(const QByteArray& bytes) {
    z_stream z{};
    // The negative window size asks for raw deflate data, without the zlib header and checksum
    // that may occur only once in the joined stream.
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    DeflatePiece piece;
    // deflateBound() is meant for a single finishing call, so some room is added for the marker of
    // the flush.
    piece.compressed.resize(qsizetype(deflateBound(&z, uLong(bytes.size())) + 16));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.compressed.data());
    z.avail_out = uInt(piece.compressed.size());
    // A full flush ends on a byte boundary and forgets the earlier data, but does not mark the
    // last block. That is what lets a piece be repeated and followed by others.
    deflate(&z, Z_FULL_FLUSH);
    piece.compressed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    piece.adler = adler32(1, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    piece.length = uLong(bytes.size());
    return piece;
}

void appendBigEndian(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char(value >> shift));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    // The checksum covers the type and the data, whereas the length before them counts the data
    // alone.
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    appendBigEndian(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                       uInt(typed.size()))));
}

}  // namespace

// Compresses a plain row and a run of 64 plain rows once and appends those pieces again and again;
// only rows touched by a black rectangle are compressed on their own. The time and memory for a
// huge picture thus depend mostly on its compressed size.
bool writePlainPng(const QString& path, QSize size, QRgb colour, const QList<QRect>& black,
                   int filter) {
    const int width = size.width();
    QByteArray plain(1 + qsizetype(width) * 3, '\0');  // the filter byte, then RGB
    plain[0] = char(filter);
    for (int x = 0; x < width; ++x) {
        plain[1 + x * 3] = char(qRed(colour));
        plain[2 + x * 3] = char(qGreen(colour));
        plain[3 + x * 3] = char(qBlue(colour));
    }
    constexpr int kRun = 64;
    const DeflatePiece one = deflatePiece(plain), run = deflatePiece(plain.repeated(kRun));
    // The zlib header, written by hand because the pieces are raw deflate data.
    QByteArray data("\x78\x01", 2);
    // 1 is the Adler-32 of no bytes. Each piece's sum is then combined with it, without going
    // through the bytes again.
    uLong adler = 1;
    auto append = [&](const DeflatePiece& piece) {
        data += piece.compressed;
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.length));
    };
    for (int y = 0; y < size.height();) {
        QByteArray row = plain;
        for (const QRect& r : black)
            if (y >= r.top() && y <= r.bottom())
                for (int x = std::max(0, r.left()); x <= std::min(width - 1, r.right()); ++x)
                    row[1 + x * 3] = row[2 + x * 3] = row[3 + x * 3] = '\0';
        // A run needs 64 rows left and no rectangle in them. With black on rows 100 to 120, rows 0
        // to 63 go as a run, 64 to 120 singly, and runs resume at 121 if the height allows.
        const bool plainRun = row == plain && y + kRun <= size.height() &&
                              std::none_of(black.begin(), black.end(), [&](const QRect& r) {
                                  return r.bottom() >= y && r.top() < y + kRun;
                              });
        append(plainRun ? run : row == plain ? one : deflatePiece(row));
        y += plainRun ? kRun : 1;
    }
    data += QByteArray("\x03\x00", 2);  // a last, empty block
    // The checksum of all uncompressed rows closes the zlib stream.
    appendBigEndian(data, quint32(adler));

    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(size.height()));
    header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", {});
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

namespace {

// A grey JPEG of `rows` x `width` samples by libjpeg, restarting after every row of blocks.
QByteArray greyJpeg(int width, const std::vector<std::vector<uchar>>& rows) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates the buffer itself, so it is copied into the result and then released with
    // free().
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(rows.size());
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // A restart resets the coder's prediction, so the data of one block row does not depend on the
    // row before. writePlainJpeg() needs this to repeat and reorder them.
    cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    for (const std::vector<uchar>& row : rows) {
        // libjpeg's interface takes a non-const pointer, though it only reads the samples.
        JSAMPROW line = const_cast<uchar*>(row.data());
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return jpeg;
}

}  // namespace

// Encodes a picture of just 16 lines, then writes its headers with the real height and repeats its
// two coded block rows as often as needed. The width stays as encoded, so the restart interval in
// the headers remains one block row. The height has to fit the 16 bits of its field.
bool writePlainJpeg(const QString& path, QSize size, int grey, QRect black) {
    // Two rows of blocks: a plain one, and one with the black blocks.
    const int width = size.width();
    const std::vector<uchar> plain(static_cast<size_t>(width), static_cast<uchar>(grey));
    std::vector<uchar> marked = plain;
    // `black` must lie within the width. A null rectangle has its right edge at -1, so nothing is
    // filled here and no block row is marked below.
    std::fill(marked.begin() + black.left(), marked.begin() + black.right() + 1, uchar(0));
    std::vector<std::vector<uchar>> rows(8, plain);
    rows.resize(16, marked);
    QByteArray jpeg = greyJpeg(width, rows);

    // The headers end where the scan's coded data starts; a restart marker ends the first row.
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // Inside coded data an FF byte is followed by a stuffed 00, so from the scan on these byte
    // pairs can only be real markers.
    const qsizetype restart = jpeg.indexOf(QByteArray("\xFF\xD0", 2), scan);
    const qsizetype end = jpeg.indexOf(QByteArray("\xFF\xD9", 2), restart);
    if (scan < 0 || frame < 0 || restart < 0 || end < 0) return false;
    // The scan header's length counts its own two bytes but not the marker. For one component it
    // is 8, so the data starts 10 bytes after the marker.
    const qsizetype data = scan + 2 + (uchar(jpeg[scan + 2]) << 8 | uchar(jpeg[scan + 3]));
    // The height follows the marker (2), the length (2) and the precision (1), high byte first:
    // 20000 is written as 4E 20.
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height());
    const QByteArray plainRow = jpeg.mid(data, restart - data);
    const QByteArray markedRow = jpeg.mid(restart + 2, end - restart - 2);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg.left(data)) != data) return false;
    // Rounds up, so 20 lines take 3 block rows; the decoder cuts the surplus lines off.
    const int blockRows = (size.height() + 7) / 8;
    for (int r = 0; r < blockRows; ++r) {
        const bool isMarked = r * 8 >= black.top() && r * 8 <= black.bottom();
        file.write(isMarked ? markedRow : plainRow);
        // Restart markers count from D0 to D7 and begin again, so D1 follows row 9. The last row
        // is followed by the end marker instead.
        if (r + 1 < blockRows) file.write(QByteArray("\xFF", 1) + char(0xD0 + r % 8));
    }
    return file.write(QByteArray("\xFF\xD9", 2)) == 2;
}

// Writes the header field by field and then the rows, for 16, 24 or 32 bits per pixel.
bool writeBmp(const QString& path, QSize size, const RowSource& rows, const BmpOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const int bytesPerPixel = options.bits / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const qint64 stride = (qint64(size.width()) * bytesPerPixel + 3) / 4 * 4;
    const qint64 pixelBytes = stride * size.height();
    const bool v4 = options.bits == 32;  // with bit masks, so the alpha channel counts
    const bool masks565 = options.bits == 16;
    const int infoSize = v4 ? 108 : 40;
    // The pixels start after the file header, the info header and any separate masks: at 66 for 16
    // bits, 54 for 24 and 122 for 32.
    const qint64 offset = 14 + infoSize + (masks565 ? 12 : 0);

    QByteArray header;
    auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) header.append(char(value >> (8 * i)));
    };
    header.append("BM");
    // The field has 32 bits, so a larger file gets the highest value instead of one that has
    // wrapped round.
    put(quint32(std::min<qint64>(offset + pixelBytes, 0xFFFFFFFF)), 4);
    put(0, 4);
    put(quint32(offset), 4);
    put(quint32(infoSize), 4);
    put(quint32(size.width()), 4);
    // A negative height says that the top row comes first.
    put(quint32(options.topDown ? -size.height() : size.height()), 4);
    put(1, 2);
    put(quint32(options.bits), 2);
    put(v4 || masks565 ? 3 : 0, 4);  // BI_BITFIELDS or BI_RGB
    put(quint32(std::min<qint64>(pixelBytes, 0xFFFFFFFF)), 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    if (v4) {
        put(0x00FF0000, 4), put(0x0000FF00, 4), put(0x000000FF, 4), put(0xFF000000, 4);
        put(0x73524742, 4);  // sRGB
        // These 48 zero bytes fill the header up: 40 + 16 for the masks + 4 + 48 = 108.
        for (int i = 0; i < 12; ++i) put(0, 4);
    }
    if (masks565) put(0xF800, 4), put(0x07E0, 4), put(0x001F, 4);
    if (file.write(header) != header.size()) return false;

    std::vector<QRgb> argb(size.width());
    // Zeroed once; the loop does not touch the padding at the end, so it stays zero in each row.
    QByteArray line(stride, '\0');
    for (int i = 0; i < size.height(); ++i) {
        rows(options.topDown ? i : size.height() - 1 - i, argb.data());
        for (int x = 0; x < size.width(); ++x) {
            char* p = line.data() + qint64(x) * bytesPerPixel;
            if (masks565) {
                // Keeps the top 5, 6 and 5 bits: (200, 30, 40) gives 25, 7 and 5, together 0xC8E5,
                // stored as E5 C8.
                const int v =
                    (qRed(argb[x]) >> 3) << 11 | (qGreen(argb[x]) >> 2) << 5 | qBlue(argb[x]) >> 3;
                p[0] = char(v), p[1] = char(v >> 8);
                continue;
            }
            p[0] = char(qBlue(argb[x])), p[1] = char(qGreen(argb[x])), p[2] = char(qRed(argb[x]));
            if (bytesPerPixel == 4) p[3] = char(qAlpha(argb[x]));
        }
        if (file.write(line) != stride) return false;
    }
    return true;
}

bool writeGreyGif(const QString& path, QSize size, const RowSource& rows, bool interlaced) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif) return false;
    GifColorType colours[256];
    // Entry i is the grey of level i, so a pixel's level serves directly as its index. The green
    // channel supplies it below.
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok =
        EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), interlaced, nullptr) == GIF_OK;
    std::vector<QRgb> argb(size.width());
    std::vector<GifPixelType> line(size.width());
    // giflib writes the rows in the order given: for an interlaced frame, pass by pass.
    const int passes = interlaced ? 4 : 1;
    // The first row and the step of each pass: with 10 rows the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9. `rows` is asked in that order.
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < passes; ++pass) {
        const int step = interlaced ? kStep[pass] : 1;
        for (int y = interlaced ? kStart[pass] : 0; ok && y < size.height(); y += step) {
            rows(y, argb.data());
            for (int x = 0; x < size.width(); ++x) line[x] = GifPixelType(qGreen(argb[x]));
            ok = EGifPutLine(gif, line.data(), size.width()) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing comes first in the condition, so the file is closed even when an earlier step
    // failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// Each result pixel is the mean of the source area it covers, with partly covered pixels weighted
// by their share. From 5 pixels to 2 the scale is 2.5, so the first takes columns 0 and 1 whole
// and half of column 2. Averaging premultiplied values keeps the colour of transparent pixels from
// bleeding in.
QImage exactAreaAverage(const QImage& image, QSize out) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double fx = double(source.width()) / out.width();
    const double fy = double(source.height()) / out.height();
    auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    QImage result(out, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            double sum[4] = {0, 0, 0, 0};
            // The limit guards against a product that rounds to just above the source's edge.
            const int yEnd = std::min(source.height(), int(std::ceil((y + 1) * fy)));
            const int xEnd = std::min(source.width(), int(std::ceil((x + 1) * fx)));
            for (int sy = int(y * fy); sy < yEnd; ++sy) {
                const double wy = overlap(sy, sy + 1, y * fy, (y + 1) * fy);
                const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                for (int sx = int(x * fx); sx < xEnd; ++sx) {
                    const double w = wy * overlap(sx, sx + 1, x * fx, (x + 1) * fx);
                    for (int c = 0; c < 4; ++c) sum[c] += w * ((line[sx] >> (8 * c)) & 0xFF);
                }
            }
            QRgb pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= QRgb(std::clamp(int(std::lround(sum[c] / (fx * fy))), 0, 255)) << (8 * c);
            result.setPixel(x, y, pixel);
        }
    return result;
}

// Compares premultiplied channels, so colour hidden under zero alpha does not count. Pictures of
// different sizes get 255, the largest difference possible. A difference of 2 in one channel of
// every pixel gives sqrt(4 / 4) = 1.
double rmsDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 32; c += 8) {
                const double d =
                    double((pa.pixel(x, y) >> c) & 0xFF) - ((pb.pixel(x, y) >> c) & 0xFF);
                sum += d * d;
            }
    return std::sqrt(sum / (4.0 * a.width() * a.height()));
}

}  // namespace quorvane::testing
