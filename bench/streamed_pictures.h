#pragma once
// Large photo-like pictures for the zoom and gigapixel benchmarks, written row by row so that
// none is ever whole in memory: a JPEG through libjpeg, a PNG through libspng and a tiled TIFF
// through libtiff. A picture is written under a temporary name and renamed when complete, so a
// folder kept for the next run (--dir) never holds a half-written one.

#include <jpeglib.h>
#include <spng.h>
#include <tiffio.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quorvane::bench {

// The rows of a photo-like picture: smooth colour fields that cross the whole picture, and fine
// sensor-like noise, so that JPEG and PNG compress it about as they compress a photo. Any row can
// be made on its own, in any order; a row costs a few multiplications a pixel.
class PhotoRows {
public:
    explicit PhotoRows(QSize size) : size_(size) {
        for (auto& wave : across_) wave.resize(size_t(size.width()));
        for (int x = 0; x < size.width(); ++x) {
            const double fx = double(x) / size.width();
            across_[0][size_t(x)] = float(std::sin(fx * 7));
            across_[1][size_t(x)] = float(std::sin(fx * 11 + 1));
            across_[2][size_t(x)] = float(std::cos(fx * 3));
        }
    }

    QSize size() const { return size_; }

    // Row y as RGB bytes, 3 a pixel.
    void row(int y, unsigned char* rgb) const {
        const double fy = double(y) / size_.height();
        const float down[3] = {float(std::cos(fy * 5)), float(std::sin(fy * 4)),
                               float(std::cos(fy * 9))};
        const float amplitude[3] = {100, 90, 110};
        quint32 state = 0x9E3779B9u ^ (quint32(y) * 2654435761u);
        for (int x = 0; x < size_.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int noise = int(state & 15) - 8;
            for (int c = 0; c < 3; ++c) {
                const float wave = across_[c][size_t(x)] * down[c];
                rgb[3 * x + c] = static_cast<unsigned char>(
                    std::clamp(int(128 + amplitude[c] * wave) + noise, 0, 255));
            }
        }
    }

private:
    QSize size_;
    std::vector<float> across_[3];
};

inline bool writeJpeg(const QString& path, QSize size, int quality) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);  // exits on an error: a benchmark cannot go on anyway
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // baseline, 4:2:0, no restart markers
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const PhotoRows rows(size);
    std::vector<unsigned char> row(size_t(size.width()) * 3);
    for (int y = 0; y < size.height(); ++y) {
        rows.row(y, row.data());
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

inline bool writePng(const QString& path, QSize size) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) return false;
    spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr header{};
    header.width = uint32_t(size.width());
    header.height = uint32_t(size.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    bool ok = spng_set_png_file(png, file) == 0 && spng_set_ihdr(png, &header) == 0 &&
              spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 3) == 0 &&
              spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) == 0;
    const PhotoRows rows(size);
    std::vector<unsigned char> row(size_t(size.width()) * 3);
    for (int y = 0; ok && y < size.height(); ++y) {
        rows.row(y, row.data());
        const int status = spng_encode_row(png, row.data(), row.size());
        ok = status == 0 || (status == SPNG_EOI && y == size.height() - 1);
    }
    spng_ctx_free(png);
    return std::fclose(file) == 0 && ok;
}

// In tiles of tile x tile pixels, deflated with horizontal prediction, as large scans and maps
// are stored; the tiles of the last column and row are padded.
inline bool writeTiledTiff(const QString& path, QSize size, int tile) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w8");  // BigTIFF: may pass 4 GB
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(tile));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(tile));
    const PhotoRows rows(size);
    const size_t stride = size_t(size.width()) * 3;
    std::vector<unsigned char> band(stride * size_t(tile));  // one row of tiles
    std::vector<unsigned char> pixels(size_t(tile) * size_t(tile) * 3);
    bool ok = true;
    for (int top = 0; ok && top < size.height(); top += tile) {
        const int height = std::min(tile, size.height() - top);
        for (int y = 0; y < height; ++y) rows.row(top + y, band.data() + size_t(y) * stride);
        for (int left = 0; ok && left < size.width(); left += tile) {
            std::fill(pixels.begin(), pixels.end(), 0);
            const int width = std::min(tile, size.width() - left);
            for (int y = 0; y < height; ++y)
                std::copy_n(band.data() + size_t(y) * stride + size_t(left) * 3, size_t(width) * 3,
                            pixels.data() + size_t(y) * size_t(tile) * 3);
            ok = TIFFWriteTile(tiff, pixels.data(), uint32_t(left), uint32_t(top), 0, 0) >= 0;
        }
    }
    TIFFClose(tiff);
    return ok;
}

enum class Kind { Jpeg, Png, TiledTiff };

// The picture `name` in folder, written first if it is not there yet. Empty when it cannot be.
inline QString ensurePicture(const QString& folder, const QString& name, Kind kind, QSize size) {
    QString path = QDir(folder).filePath(name);
    if (QFile::exists(path)) return path;
    std::fprintf(stderr, "writing %s (%d x %d) ...", qPrintable(name), size.width(), size.height());
    QElapsedTimer clock;
    clock.start();
    const QString partial = path + ".part";
    bool ok = false;
    switch (kind) {
        case Kind::Jpeg:
            ok = writeJpeg(partial, size, 90);
            break;
        case Kind::Png:
            ok = writePng(partial, size);
            break;
        case Kind::TiledTiff:
            ok = writeTiledTiff(partial, size, 256);
            break;
    }
    ok = ok && QFile::rename(partial, path);
    std::fprintf(stderr, " %s, %.0f s, %.0f MB\n", ok ? "done" : "FAILED", clock.elapsed() / 1e3,
                 QFile(path).size() / 1e6);
    if (!ok) QFile::remove(partial);
    return ok ? path : QString();
}

// A folder of `count` hard links to photo, photo-00001.jpg on, made once.
inline QStringList linkedFolder(const QString& folder, const QString& photo, int count) {
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString file =
            QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 5, 10, QChar('0'));
        if (!QFile::exists(file))
            link(QFile::encodeName(photo).constData(), QFile::encodeName(file).constData());
        files << file;
    }
    return files;
}

}  // namespace quorvane::bench
