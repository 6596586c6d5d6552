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
#include "pictures/formats/jp2/jp2_profile.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// What OpenJPEG keeps for each code-block it may decode (its state, its segments and its place
// in the precinct's tag trees), generously.
constexpr qint64 kCodeBlockBytes = 256;

std::int64_t ceilDivPow2(std::int64_t value, int power) {
    return (value + (std::int64_t(1) << power) - 1) >> power;
}

// How many samples one side of the clip has at `reduction`.
std::int64_t samplesAt(std::int64_t side, int reduction) {
    return std::max<std::int64_t>(1, (side + ((std::int64_t(1) << reduction) >> 1)) >> reduction);
}

// The most resolution levels that can be dropped with the clip still at least `out` pixels.
int reductionFor(QSize clip, QSize out, int resolutions) {
    int reduction = 0;
    while (reduction + 1 < resolutions && samplesAt(clip.width(), reduction + 1) >= out.width() &&
           samplesAt(clip.height(), reduction + 1) >= out.height())
        ++reduction;
    return reduction;
}

// Where one side of the clip, `from` and `side` pixels of the reference grid, takes its `count`
// samples at `reduction`. A reduced sample lies on the first full-resolution sample of the area
// it stands for (the wavelet's low-pass sits on the even samples), so the middles of the clip's
// `count` equal parts fall between reduced samples: sample j lies between index[j] and the next
// one, weight[j] / 256 of the way. Indices count from `first`, the first reduced sample needed;
// the picture has them from `lowest` up to `highest`.
struct Axis {
    std::int64_t first = 0, last = 0;
    std::vector<int> index, weight;
};

Axis axisFor(std::int64_t from, std::int64_t side, int reduction, std::int64_t count,
             std::int64_t lowest, std::int64_t highest) {
    Axis axis;
    const double scale = double(std::int64_t(1) << reduction);
    std::vector<std::int64_t> at;
    at.resize(size_t(count));
    axis.weight.resize(size_t(count));
    for (std::int64_t j = 0; j < count; ++j) {
        const double middle = double(from) + (double(j) + 0.5) * double(side) / double(count);
        const double q = std::clamp((middle - 0.5) / scale, double(lowest), double(highest));
        std::int64_t i = std::int64_t(q);
        int w = int(std::lround((q - double(i)) * 256));
        if (w == 256) ++i, w = 0;
        if (i >= highest) i = highest, w = 0;
        at[size_t(j)] = i;
        axis.weight[size_t(j)] = w;
    }
    axis.first = at.front();
    axis.last = std::min(at.back() + 1, highest);
    axis.index.resize(size_t(count));
    for (size_t j = 0; j < at.size(); ++j) axis.index[j] = int(at[j] - axis.first);
    return axis;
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

// The file's ICC profile, read from its start; the device is at its start afterwards.
QByteArray profile(QIODevice& device) {
    const qint64 at = device.pos();
    QByteArray icc;
    if (device.seek(0) && !isCodestream(device.peek(4))) icc = jp2Profile(device);
    if (!device.seek(at)) raise(err::kInvalidPicture);
    return icc;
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
        Header header;
        {
            const Jp2Decoder decoder(device);
            header.stored = decoder.size();
            // A CMYK picture's profile is applied while it decodes.
            if (decoder.image().color_space != OPJ_CLRSPC_CMYK) header.iccProfile = profile(device);
            jp2Layout(decoder.image(), !header.iccProfile.isEmpty());
        }
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const QByteArray icc = profile(device);
        if (!device.seek(0)) raise(err::kInvalidPicture);
        Jp2Decoder decoder(device, true);
        if (decoder.size() != header.stored) decoder.fail("another size than its header's");
        const opj_image_t& image = decoder.image();
        const int reduction = reductionFor(clip.size(), out, decoder.resolutions());
        const std::int64_t step = std::int64_t(1) << reduction;
        // On the reference grid, where the picture may start away from its origin.
        const std::int64_t x0 = image.x0, y0 = image.y0, x1 = image.x1, y1 = image.y1;
        const Axis across =
            axisFor(x0 + clip.x(), clip.width(), reduction, samplesAt(clip.width(), reduction),
                    (x0 + step - 1) >> reduction, ((x1 + step - 1) >> reduction) - 1);
        const Axis down =
            axisFor(y0 + clip.y(), clip.height(), reduction, samplesAt(clip.height(), reduction),
                    (y0 + step - 1) >> reduction, ((y1 + step - 1) >> reduction) - 1);
        // The full-resolution area of those reduced samples, within the picture.
        const QRect decoded(
            int(std::max(across.first * step, x0) - x0), int(std::max(down.first * step, y0) - y0),
            int(std::min((across.last + 1) * step, x1) - std::max(across.first * step, x0)),
            int(std::min((down.last + 1) * step, y1) - std::max(down.first * step, y0)));
        if (sampleBytes(image, decoded, reduction) > limits::wholeFrameBytes())
            decoder.fail("too large an area");
        decoder.decode(decoded, reduction);
        const QRect grid(int(across.first), int(down.first), int(across.last - across.first + 1),
                         int(down.last - down.first + 1));
        const int width = int(across.index.size()), height = int(down.index.size());
        if (width < out.width() || height < out.height()) decoder.fail("too few pixels");

        // The channel definitions and the palette apply while the picture decodes: only then
        // are the components the picture's colours and opacity.
        const Jp2Layout layout = jp2Layout(decoder.image(), !icc.isEmpty());
        Jp2Pixels pixels(decoder.image(), layout, grid, icc);
        AreaScaler scaler(QSize(width, height), out, decodedFormat(layout.alpha >= 0));
        std::vector<QRgb> upper(static_cast<size_t>(grid.width())), lower(upper.size()),
            row(static_cast<size_t>(width));
        int upperAt = -1, lowerAt = -1;  // the grid rows the two hold
        for (int y = 0; y < height; ++y) {
            checkInterruption();
            const int wanted = down.index[size_t(y)];
            const int next = std::min(wanted + 1, grid.height() - 1);
            if (upperAt != wanted) {
                if (lowerAt == wanted) {
                    upper.swap(lower);
                    std::swap(upperAt, lowerAt);
                } else {
                    pixels.row(wanted, upper.data());
                    upperAt = wanted;
                }
            }
            if (lowerAt != next) {
                pixels.row(next, lower.data());
                lowerAt = next;
            }
            blendedRow(upper.data(), lower.data(), grid.width(), across.index.data(),
                       across.weight.data(), down.weight[size_t(y)], width, row.data());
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
