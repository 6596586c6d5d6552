// Uncompressed BMP rows of 16, 24 or 32 bits, read straight from the file into the downscaler.
// Paletted and run-length encoded BMPs are left to Qt's reader. Rows are read in the file's
// order: a bottom-up BMP is a stored picture upside down, which the orientation turns over.

#include <QtEndian>
#include <array>
#include <optional>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notABmp() { raise(err::kInvalidPicture, "Invalid BMP"); }

constexpr quint32 kRgb = 0, kBitfields = 3;

// One channel of a pixel: its bits and how far they are shifted.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 0;  // the mask shifted down: the channel's full value

    static Channel of(quint32 mask) {
        Channel c{mask, 0, 0};
        if (mask == 0) return c;
        while (!(mask >> c.shift & 1)) ++c.shift;
        c.max = mask >> c.shift;
        return c;
    }
    bool contiguous() const { return mask == 0 || (max & (max + 1)) == 0; }
    // The channel of pixel p, 0..255.
    quint32 of8(quint32 p) const {
        if (max == 0) return 0;
        return (((p & mask) >> shift) * 255 + max / 2) / max;
    }
};

struct Layout {
    QSize size;
    bool topDown = false;
    int bits = 0;
    quint32 pixelsAt = 0;         // offset of the first row in the file
    std::array<Channel, 4> rgba;  // for 16 and 32 bits
    bool alpha = false;
    qint64 stride() const { return (qint64(size.width()) * bits + 31) / 32 * 4; }
};

quint32 u32(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint32>(b.data() + at); }
quint16 u16(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint16>(b.data() + at); }

// The kinds this backend reads, from the first 34 bytes: a Windows info header (40 bytes or
// longer), 16, 24 or 32 bits, uncompressed or with bit masks.
bool readable(QByteArrayView head) {
    if (head.size() < 34 || !head.startsWith("BM")) return false;
    const quint32 infoSize = u32(head, 14);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return false;
    const int bits = u16(head, 28);
    const quint32 compression = u32(head, 30);
    if (compression == kRgb) return bits == 16 || bits == 24 || bits == 32;
    return compression == kBitfields && (bits == 16 || bits == 32);
}

// The whole header, or nothing for a file this backend does not read.
std::optional<Layout> layoutOf(QByteArrayView header) {
    if (!readable(header) || header.size() < 14 + 40) return std::nullopt;
    const quint32 infoSize = u32(header, 14);
    Layout layout;
    const auto width = qint32(u32(header, 18)), height = qint32(u32(header, 22));
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return std::nullopt;
    layout.size = QSize(width, std::abs(height));
    layout.topDown = height < 0;
    layout.bits = u16(header, 28);
    layout.pixelsAt = u32(header, 10);
    if (u32(header, 30) == kBitfields) {
        // The masks follow a 40-byte header, or are part of a longer one; alpha from 56 bytes on.
        if (header.size() < 14 + 40 + 12) return std::nullopt;
        for (int i = 0; i < 3; ++i) layout.rgba[i] = Channel::of(u32(header, 54 + 4 * i));
        if (infoSize >= 56 && header.size() >= 70) layout.rgba[3] = Channel::of(u32(header, 66));
    } else if (layout.bits == 16) {
        layout.rgba = {Channel::of(0x7C00), Channel::of(0x03E0), Channel::of(0x001F), Channel{}};
    } else {
        layout.rgba = {Channel::of(0xFF0000), Channel::of(0xFF00), Channel::of(0xFF), Channel{}};
    }
    for (const Channel& c : layout.rgba)
        if (!c.contiguous()) return std::nullopt;
    if (layout.rgba[0].mask == 0 && layout.rgba[1].mask == 0 && layout.rgba[2].mask == 0)
        return std::nullopt;
    layout.alpha = layout.rgba[3].mask != 0;
    return layout;
}

Layout readLayout(QIODevice& device) {
    const QByteArray header = device.read(14 + 124 + 12);
    const std::optional<Layout> layout = layoutOf(header);
    if (!layout) notABmp();
    return *layout;
}

// Turns count pixels of a row into premultiplied ARGB.
void toArgb(const uchar* in, QRgb* out, int count, const Layout& layout) {
    const auto& [r, g, b, a] = layout.rgba;
    if (layout.bits == 24) {
        for (int i = 0; i < count; ++i, in += 3)
            out[i] = 0xFF000000u | in[0] | in[1] << 8 | in[2] << 16;
        return;
    }
    const bool plain32 = layout.bits == 32 && r.mask == 0xFF0000 && g.mask == 0xFF00 &&
                         b.mask == 0xFF && (a.mask == 0 || a.mask == 0xFF000000u);
    for (int i = 0; i < count; ++i) {
        QRgb pixel;
        if (layout.bits == 16) {
            const quint32 p = quint32(in[2 * i]) | quint32(in[2 * i + 1]) << 8;
            pixel = qRgba(int(r.of8(p)), int(g.of8(p)), int(b.of8(p)), a.max ? int(a.of8(p)) : 255);
        } else {
            const quint32 p = qFromLittleEndian<quint32>(in + 4 * i);
            if (plain32)
                pixel = a.mask ? p : (p | 0xFF000000u);
            else
                pixel =
                    qRgba(int(r.of8(p)), int(g.of8(p)), int(b.of8(p)), a.max ? int(a.of8(p)) : 255);
        }
        out[i] = layout.alpha ? qPremultiply(pixel) : pixel;
    }
}

class BmpBackend final : public Backend {
public:
    const char* name() const override { return "bmp"; }
    bool streamsRows() const override { return true; }

    bool recognises(QByteArrayView head) const override { return readable(head); }

    Header readHeader(QIODevice& device) const override {
        const Layout layout = readLayout(device);
        Header header;
        header.stored = layout.size;
        if (!layout.topDown) header.orientation = QImageIOHandler::TransformationFlip;
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const Layout layout = readLayout(device);
        if (layout.size != header.stored) notABmp();
        const qint64 stride = layout.stride();
        if (!device.seek(layout.pixelsAt + qint64(clip.y()) * stride)) notABmp();
        AreaScaler scaler(clip.size(), out, decodedFormat(layout.alpha));
        std::vector<uchar> row(stride);
        std::vector<QRgb> argb(clip.width());
        const qint64 skip = qint64(clip.x()) * layout.bits / 8;
        for (int y = 0; y < clip.height(); ++y) {
            checkInterruption();
            if (device.read(reinterpret_cast<char*>(row.data()), stride) != stride) break;
            toArgb(row.data() + skip, argb.data(), clip.width(), layout);
            scaler.addRow(argb.data());
        }
        if (scaler.rowsAdded() == 0) notABmp();
        return scaler.take();
    }
};

}  // namespace

const Backend& bmpBackend() {
    static const BmpBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
