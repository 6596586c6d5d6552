// PNG through libspng, row by row into the downscaler (png_spng). A region below the top of a
// non-interlaced PNG starts from the nearest checkpoint that an earlier region decode of the same
// file learned (png_resumed), kept per process in the learned cache; the first region decode
// learns them on its way down.

#include <QRect>
#include <memory>
#include <optional>

#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/learned_cache.h"
#include "pictures/formats/png/apng_animation.h"
#include "pictures/formats/png/png_resumed.h"
#include "pictures/formats/png/png_spng.h"

namespace quorvane::pictures {

namespace {

constexpr const char* kLearnedKind = "png";

class PngBackend final : public Backend {
public:
    const char* name() const override { return "png"; }
    bool streamsRows() const override { return true; }

    bool recognises(QByteArrayView head) const override {
        return head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
    }

    Header readHeader(QIODevice& device) const override {
        spng_ihdr ihdr;
        const SpngContext ctx = startSpng(readSpngDevice, &device, ihdr);
        Header header;
        header.stored = QSize(int(ihdr.width), int(ihdr.height));
        spng_iccp iccp;
        if (spng_get_iccp(ctx.get(), &iccp) == 0)
            header.iccProfile = QByteArray(iccp.profile, qsizetype(iccp.profile_len));
        spng_exif exif;
        if (spng_get_exif(ctx.get(), &exif) == 0)
            header.orientation = exifOrientation(QByteArrayView(exif.data, qsizetype(exif.length)));
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        // A region below the top resumes from what an earlier pass over the file learned.
        if (clip.y() > 0) {
            if (const auto file = learned_cache::identityOf(device)) {
                const auto known = std::dynamic_pointer_cast<const PngIndex>(
                    learned_cache::find(*file, kLearnedKind));
                auto index =
                    known ? std::make_shared<PngIndex>(*known) : std::make_shared<PngIndex>();
                const size_t before = index->count();
                std::optional<QImage> image =
                    decodeFromCheckpoint(device, header.stored, clip, out, *index);
                if (index->count() != before) learned_cache::keep(*file, kLearnedKind, index);
                if (image) return *image;
                if (!device.seek(0)) notAPng();
            }
        }
        return decodeWithSpng(readSpngDevice, &device, header.stored, clip, out);
    }
    std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const override {
        return apngAnimation(device);
    }
};

}  // namespace

const Backend& pngBackend() {
    static const PngBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
