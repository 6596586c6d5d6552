// Which files animate: a GIF of more than one image, an APNG, a WebP, AVIF or JPEG XL of more
// than one frame. Everything else (a multi-page TIFF too) is a still picture.

#include <QByteArray>
#include <optional>

#include "pictures/animation/animation_decoder.h"
#include "pictures/formats/gif/gif_records.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// Whether the GIF on the device has a second image; only records are read, no pixels.
bool gifHasTwoImages(QIODevice& device) {
    GifRecords records(device);
    return records.nextImage() && records.nextImage();
}

bool isAvif(const QByteArray& head) {
    return head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "avis" || head.mid(8, 4) == "avif");
}

bool isJxl(const QByteArray& head) {
    return head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\0\0\0\x0CJXL ", 8));
}

std::unique_ptr<AnimationDecoder> byFormat(QIODevice& device, const QByteArray& head) {
    if (head.startsWith("GIF8")) {
        if (!gifHasTwoImages(device) || !device.seek(0)) return nullptr;
        return gifAnimation(device);
    }
    if (head.startsWith("\x89PNG")) return apngAnimation(device);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return webpAnimation(device);
    if (isAvif(head)) return avifAnimation(device);
    if (isJxl(head)) return jxlAnimation(device);
    return nullptr;
}

}  // namespace

std::unique_ptr<AnimationDecoder> openAnimation(QIODevice& device) {
    const QByteArray head = device.peek(16);
    try {
        return byFormat(device, head);
    } catch (const VbError&) {
        return nullptr;
    }
}

}  // namespace quorvane::pictures
