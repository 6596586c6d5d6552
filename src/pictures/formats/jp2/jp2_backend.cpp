// JPEG 2000 pictures, JP2 files and raw codestreams, through OpenJPEG. A decode drops the
// resolution levels the shown size does not need and decodes only the area asked for, so a fit
// of a large scan decodes a small picture and a zoomed view only what it shows; the result is
// area-averaged to exactly the pixels asked for. OpenJPEG holds the decoded area whole, four
// bytes a sample, so the format counts as one that holds its frame: that area is refused beyond
// the room a whole frame may take.

#include <algorithm>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "pictures/formats/jp2/jp2_decoder.h"
#include "pictures/formats/jp2/jp2_pixels.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// What OpenJPEG keeps for each code-block it may decode (its state, its segments and its place
// in the precinct's tag trees), generously.
constexpr qint64 kCodeBlockBytes = 256;

std::int64_t ceilDivPow2(std::int64_t value, int power) {
    return (value + (std::int64_t(1) << power) - 1) >> power;
}

// The area on the reference grid at `reduction`: OpenJPEG rounds both edges up.
QRect reducedArea(QRect area, int reduction) {
    const std::int64_t x0 = ceilDivPow2(area.x(), reduction);
    const std::int64_t y0 = ceilDivPow2(area.y(), reduction);
    const std::int64_t x1 = ceilDivPow2(std::int64_t(area.x()) + area.width(), reduction);
    const std::int64_t y1 = ceilDivPow2(std::int64_t(area.y()) + area.height(), reduction);
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// The most resolution levels that can be dropped with the clip still at least `out` pixels.
int reductionFor(QRect clip, QSize out, int resolutions) {
    int reduction = 0;
    while (reduction + 1 < resolutions) {
        const QSize smaller = reducedArea(clip, reduction + 1).size();
        if (smaller.width() < out.width() || smaller.height() < out.height()) break;
        ++reduction;
    }
    return reduction;
}

// The samples OpenJPEG allocates for the area at that reduction: its own tile buffer and the
// picture it copies the area into, four bytes a sample.
qint64 sampleBytes(const opj_image_t& image, QRect area, int reduction) {
    qint64 bytes = 0;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        const qint64 width =
            ceilDivPow2((std::int64_t(area.width()) + comp.dx - 1) / comp.dx + 1, reduction);
        const qint64 height =
            ceilDivPow2((std::int64_t(area.height()) + comp.dy - 1) / comp.dy + 1, reduction);
        bytes += width * height * 4 * 2;
    }
    return bytes;
}

class Jp2Backend final : public Backend {
public:
    const char* name() const override { return "jp2"; }

    // JPX files are read where they are also JP2 files, as their brands say.
    QList<QByteArray> mimeTypes() const override {
        return {"image/jp2", "image/jpx", "image/x-jp2-codestream"};
    }

    // The JP2 signature box followed by a file type box that names the JP2 brand, as major or
    // compatible brand; or a codestream's SOC and SIZ markers.
    bool recognises(QByteArrayView head) const override {
        if (isCodestream(head)) return true;
        static constexpr char kSignature[] = "\0\0\0\x0CjP  \r\n\x87\n";
        if (!head.startsWith(QByteArrayView(kSignature, 12)) || head.size() < 24) return false;
        if (head.sliced(16, 4) != QByteArrayView("ftyp")) return false;
        const auto* bytes = reinterpret_cast<const uchar*>(head.data()) + 12;
        const qsizetype boxSize =
            qsizetype(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
        const qsizetype end = std::min(head.size(), 12 + boxSize);
        for (qsizetype at = 20; at + 4 <= end; at += at == 20 ? 8 : 4)
            if (head.sliced(at, 4) == QByteArrayView("jp2 ")) return true;
        return false;
    }

    Header readHeader(QIODevice& device) const override {
        const Jp2Decoder decoder(device);
        Header header;
        header.stored = decoder.size();
        const opj_image_t& image = decoder.image();
        // A CMYK picture's profile is applied while it decodes.
        if (image.icc_profile_buf && image.icc_profile_len > 0 &&
            image.color_space != OPJ_CLRSPC_CMYK)
            header.iccProfile = QByteArray(reinterpret_cast<const char*>(image.icc_profile_buf),
                                           qsizetype(image.icc_profile_len));
        jp2Layout(image, !header.iccProfile.isEmpty());
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        Jp2Decoder decoder(device);
        if (decoder.size() != header.stored) decoder.fail("another size than its header's");
        const opj_image_t& image = decoder.image();
        const QByteArray icc =
            image.icc_profile_buf && image.icc_profile_len > 0
                ? QByteArray(reinterpret_cast<const char*>(image.icc_profile_buf),
                             qsizetype(image.icc_profile_len))
                : QByteArray();
        const Jp2Layout layout = jp2Layout(image, !icc.isEmpty());
        // On the reference grid, where the picture may start away from its origin.
        const QRect area = clip.translated(int(image.x0), int(image.y0));
        const int reduction = reductionFor(area, out, decoder.resolutions());
        if (sampleBytes(image, clip, reduction) > limits::wholeFrameBytes())
            decoder.fail("too large an area");
        decoder.decode(clip, reduction);

        const opj_image_t& decoded = decoder.image();
        const QRect grid =
            reducedArea(QRect(int(decoded.x0), int(decoded.y0), int(decoded.x1 - decoded.x0),
                              int(decoded.y1 - decoded.y0)),
                        reduction);
        if (grid.width() < out.width() || grid.height() < out.height())
            decoder.fail("fewer pixels than asked for");
        Jp2Pixels pixels(decoded, layout, grid, icc);
        AreaScaler scaler(grid.size(), out, decodedFormat(layout.alpha >= 0));
        std::vector<QRgb> row(size_t(grid.width()));
        for (int y = 0; y < grid.height(); ++y) {
            checkInterruption();
            pixels.row(y, row.data());
            scaler.addRow(row.data());
        }
        return scaler.take();
    }

    // What OpenJPEG keeps whatever area is decoded: the compressed data of a tile, at most the
    // file, and the state of every code-block of the picture.
    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        const Jp2Decoder decoder(device);
        const Jp2Decoder::Layout layout = decoder.layout();
        const opj_image_t& image = decoder.image();
        qint64 blocks = 0;
        for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
            const opj_image_comp_t& comp = image.comps[c];
            const qint64 width = (qint64(header.stored.width()) + comp.dx - 1) / comp.dx;
            const qint64 height = (qint64(header.stored.height()) + comp.dy - 1) / comp.dy;
            // Each tile starts its own code-blocks along both sides.
            blocks += ((width >> layout.blockWidthLog2) + layout.tilesAcross) *
                      ((height >> layout.blockHeightLog2) + layout.tilesDown);
        }
        return device.size() + blocks * kCodeBlockBytes;
    }
};

}  // namespace

const Backend& jp2Backend() {
    static const Jp2Backend backend;
    return backend;
}

}  // namespace quorvane::pictures
