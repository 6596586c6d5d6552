#pragma once
// Long full-HD animations for the playing benchmarks, written with giflib's encoder and libwebp's
// animation encoder. Every frame covers the whole screen and differs from the one before: bands
// of colour move diagonally across it and a ringed disc travels through them, as in a screen
// recording of moving content. A strip of black and white blocks along the top left tells the
// frame's number, as a time code, so that the frame shown can be told from its pixels.

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace quorvane::bench {

constexpr QSize kAnimationSize(1920, 1080);

// The disc's centre in frame `frame`: across the screen and back, bobbing up and down.
inline void discCentre(int frame, QSize size, int& x, int& y) {
    const int span = 2 * size.width();
    const int along = (frame * 23) % span;
    x = along < size.width() ? along : span - along;
    y = size.height() / 2 + int(std::lround(std::sin(frame * 0.07) * size.height() * 0.3));
}

constexpr int kDiscRadius = 220;

// The time code: kCodeBits blocks of kCodeBlock pixels, the lowest bit first, white for a one.
constexpr int kCodeBits = 10, kCodeBlock = 64;

// Bit `bit` of the frame number of the pixel at x, y; -1 outside the time code.
inline int codeBit(int frame, int x, int y) {
    if (y >= kCodeBlock || x >= kCodeBits * kCodeBlock) return -1;
    return (frame >> (x / kCodeBlock)) & 1;
}

// The frame number an image of the animation at any size shows, read from its time code.
inline int frameNumber(const QImage& image) {
    int frame = 0;
    const double scale = double(image.width()) / kAnimationSize.width();
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const QPoint centre(int((bit * kCodeBlock + kCodeBlock / 2) * scale),
                            int(kCodeBlock / 2 * scale));
        if (qGray(image.pixel(centre)) > 128) frame |= 1 << bit;
    }
    return frame;
}

// Frame `frame` as palette indices: 0..127 the moving bands, 128..253 the disc's rings, 254
// and 255 the time code.
inline void paintIndices(int frame, QSize size, std::vector<GifByteType>& indices) {
    indices.resize(size_t(size.width()) * size_t(size.height()));
    int cx = 0, cy = 0;
    discCentre(frame, size, cx, cy);
    for (int y = 0; y < size.height(); ++y) {
        GifByteType* row = indices.data() + size_t(y) * size_t(size.width());
        const int dy = y - cy;
        for (int x = 0; x < size.width(); ++x) {
            const int dx = x - cx;
            const int squared = dx * dx + dy * dy;
            const int bit = codeBit(frame, x, y);
            row[x] = bit >= 0 ? GifByteType(254 + bit)
                     : squared < kDiscRadius * kDiscRadius
                         ? GifByteType(128 + (squared / 1500 + frame) % 126)
                         : GifByteType(((x + y / 2 + frame * 6) / 12) % 128);
        }
    }
}

// The palette of paintIndices: a hue circle for the bands, a darker one for the rings, black
// and white.
inline std::vector<GifColorType> animationPalette() {
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) {
        const double hue = (i % 128) / 128.0 * 2 * M_PI;
        const double level = i < 128 ? 190 : 110;
        auto channel = [&](double shift) {
            return GifByteType(std::lround(level + 60 * std::cos(hue + shift)));
        };
        colours[size_t(i)] = {channel(0), channel(2 * M_PI / 3), channel(4 * M_PI / 3)};
    }
    colours[254] = {0, 0, 0};
    colours[255] = {255, 255, 255};
    return colours;
}

// A GIF of `frames` full-screen frames of `delayHundredths` each, looping for ever. With one
// frame it is a still picture: the animation's first frame alone.
inline bool writeAnimatedGif(const QString& path, QSize size, int frames, int delayHundredths) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> colours = animationPalette();
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (ok && frames > 1) {  // NETSCAPE2.0: loop for ever
        const GifByteType loop[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    std::vector<GifByteType> indices;
    for (int frame = 0; ok && frame < frames; ++frame) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delayHundredths;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), false, nullptr) == GIF_OK;
        paintIndices(frame, size, indices);
        for (int y = 0; ok && y < size.height(); ++y)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(size.width()),
                             size.width()) == GIF_OK;
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// Frame `frame` in full colour, opaque ARGB: smooth moving gradients and the disc.
inline void paintArgb(int frame, QSize size, uint32_t* argb, int stride) {
    int cx = 0, cy = 0;
    discCentre(frame, size, cx, cy);
    for (int y = 0; y < size.height(); ++y) {
        uint32_t* row = argb + size_t(y) * size_t(stride);
        const int dy = y - cy;
        for (int x = 0; x < size.width(); ++x) {
            const int dx = x - cx;
            uint32_t r = 0, g = 0, b = 0;
            if (const int bit = codeBit(frame, x, y); bit >= 0) {
                r = g = b = bit ? 255 : 0;
            } else if (dx * dx + dy * dy < kDiscRadius * kDiscRadius) {
                const int ring = (dx * dx + dy * dy) / 800 + frame * 3;
                r = uint32_t(60 + ring % 120), g = 40, b = uint32_t(200 - ring % 120);
            } else {
                r = uint32_t((x / 4 + frame * 3) % 256);
                g = uint32_t((y / 3 + frame * 2) % 256);
                b = uint32_t((x + y) / 12 % 256);
            }
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

// An animated WebP of `frames` lossy full-screen frames of `delayMs` each, looping for ever.
inline bool writeAnimatedWebp(const QString& path, QSize size, int frames, int delayMs) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) return false;
    options.anim_params.loop_count = 0;
    config.quality = 70;
    config.method = 0;  // the fastest: the fixture is made at every run
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(size.width(), size.height(), &options);
    if (!encoder) return false;
    WebPPicture picture;
    bool ok = WebPPictureInit(&picture) != 0;
    picture.use_argb = 1;
    picture.width = size.width();
    picture.height = size.height();
    ok = ok && WebPPictureAlloc(&picture);
    for (int frame = 0; ok && frame < frames; ++frame) {
        paintArgb(frame, size, picture.argb, picture.argb_stride);
        ok = WebPAnimEncoderAdd(encoder, &picture, frame * delayMs, &config) != 0;
    }
    WebPPictureFree(&picture);
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, frames * delayMs, nullptr) &&
         WebPAnimEncoderAssemble(encoder, &data);
    if (!ok) std::fprintf(stderr, "WebP: %s\n", WebPAnimEncoderGetError(encoder));
    WebPAnimEncoderDelete(encoder);
    QFile file(path);
    ok = ok && file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(data.bytes), qint64(data.size)) ==
             qint64(data.size);
    WebPDataClear(&data);
    return ok;
}

}  // namespace quorvane::bench
