/*
 * Patches bytes inside ready-made ISO media files and assembles indexed PNGs chunk by chunk. The
 * media half walks nested boxes by their size fields and overwrites four-byte codes without
 * changing any length, so stored offsets and property indices stay valid. The PNG half and the
 * picture to compare it with take their colours, alphas and band pattern from the same constants,
 * so a change there reaches both. The editing functions answer an unsuitable file with an empty
 * array.
 */
#include "support/lenient_files.h"

#include <QList>
#include <algorithm>
#include <optional>

#include "support/test_pictures.h"

namespace quorvane::testing {

namespace {

// Reads big-endian: the bytes 00 00 01 0C give 268. The cast to quint8 keeps bytes from 0x80 up
// from being sign-extended into the higher bits. There is no bounds check, so the caller must know
// that at + size lies within the array.
quint32 number(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | quint8(bytes[at + i]);
    return value;
}

struct Box {
    qsizetype start = 0;  // its header
    qsizetype begin = 0;  // its contents
    qsizetype end = 0;
    QByteArray type;
};

// The boxes in [from, to), as far as their sizes are sound; 64-bit sizes are not needed here.
QList<Box> boxes(const QByteArray& bytes, qsizetype from, qsizetype to) {
    QList<Box> found;
    while (to - from >= 8) {
        const quint32 size = number(bytes, from, 4);
        // A box's size counts its own 8-byte header, so anything smaller is unsound. Stopping
        // there also guarantees that the loop advances. The boxes found before an unsound one are
        // still returned.
        if (size < 8 || size > quint64(to - from)) break;
        found.append({from, from + 8, from + qsizetype(size), bytes.mid(from + 4, 4)});
        from += size;
    }
    return found;
}

// Finds the first direct child of that type. `skip` passes over fields that stand between the
// parent's header and its first child.
std::optional<Box> child(const QByteArray& bytes, const Box& parent, const char* type,
                         qsizetype skip = 0) {
    for (const Box& box : boxes(bytes, parent.begin + skip, parent.end))
        if (box.type == type) return box;
    return std::nullopt;
}

constexpr QRgb kColours[] = {qRgb(200, 30, 40), qRgb(20, 160, 60), qRgb(30, 60, 210),
                             qRgb(240, 240, 230)};
// Parallel to kColours: colourAt() gives one index for both.
constexpr int kAlphas[] = {255, 128, 0, 255};

// Bands 5 pixels wide and 3 high, each shifted against the next: (12, 4) gives 2 + 1 = 3, the last
// colour.
int colourAt(int x, int y) { return (x / 5 + y / 3) % 4; }

}  // namespace

QByteArray withBrands(const QByteArray& file, const char* major, const char* from, const char* to) {
    const QList<Box> top = boxes(file, 0, file.size());
    // The major brand is at byte 8, the minor version at 12 and the compatible brands from 16,
    // which holds because ftyp has to be the first box.
    if (top.isEmpty() || top.first().type != "ftyp" || top.first().end < 16) return {};
    QByteArray edited = file;
    edited.replace(8, 4, major, 4);
    for (qsizetype at = 16; from && at + 4 <= top.first().end; at += 4)
        if (edited.mid(at, 4) == from) edited.replace(at, 4, to, 4);
    return edited;
}

QByteArray withoutAlphaPixi(const QByteArray& avif) {
    std::optional<Box> meta;
    for (const Box& box : boxes(avif, 0, avif.size()))
        if (box.type == "meta") meta = box;
    if (!meta) return {};
    const std::optional<Box> iprp = child(avif, *meta, "iprp", 4);  // after its version, flags
    if (!iprp) return {};
    const std::optional<Box> ipco = child(avif, *iprp, "ipco");
    const std::optional<Box> ipma = child(avif, *iprp, "ipma");
    if (!ipco || !ipma) return {};
    const QList<Box> properties = boxes(avif, ipco->begin, ipco->end);

    // Each item's property indices (from 1), as ipma associates them.
    const int version = quint8(avif[ipma->begin]);
    // The lowest flag bit chooses two-byte associations over one-byte ones.
    const bool wide = number(avif, ipma->begin + 1, 3) & 1;
    qsizetype at = ipma->begin + 4;
    const quint32 entries = number(avif, at, 4);
    at += 4;
    QList<QList<int>> items;
    for (quint32 e = 0; e < entries && at < ipma->end; ++e) {
        // The item's ID takes two bytes in version 0 and four in later ones; it is skipped, as
        // only the grouping by item matters here. The top bit of each association is a flag and is
        // masked off below: 0x8003 is property 3.
        at += version < 1 ? 2 : 4;
        const int count = quint8(avif[at++]);
        QList<int> indices;
        for (int a = 0; a < count; ++a, at += wide ? 2 : 1)
            indices.append(int(number(avif, at, wide ? 2 : 1) & (wide ? 0x7FFF : 0x7F)));
        items.append(indices);
    }
    const auto typeOf = [&](int index) {
        // Index 0 means no property, so it and indices past the end get an empty type that matches
        // nothing.
        return index >= 1 && index <= properties.size() ? properties[index - 1].type : QByteArray();
    };
    for (const QList<int>& item : items) {
        if (std::none_of(item.begin(), item.end(), [&](int i) { return typeOf(i) == "auxC"; }))
            continue;
        for (const int pixi : item) {
            if (typeOf(pixi) != "pixi") continue;
            // Items are told apart by address, since two items may hold equal lists.
            for (const QList<int>& other : items)
                if (&other != &item && other.contains(pixi)) return {};
            QByteArray edited = avif;
            // Only the type after the size field changes. The box still counts as an entry of
            // ipco, so the indices of the later properties remain right.
            edited.replace(properties[pixi - 1].start + 4, 4, "free", 4);
            return edited;
        }
    }
    return {};
}

QByteArray palettePng(QSize size, PaletteTransparency transparency, bool animated) {
    QByteArray palette, alphas, rows;
    for (const QRgb colour : kColours) {
        palette += char(qRed(colour));
        palette += char(qGreen(colour));
        palette += char(qBlue(colour));
    }
    for (const int alpha : kAlphas) alphas += char(alpha);
    for (int y = 0; y < size.height(); ++y) {
        rows += '\0';  // no filter
        for (int x = 0; x < size.width(); ++x) rows += char(colourAt(x, y));
    }
    const QByteArray data = qCompress(rows).mid(4);  // zlib's stream, after Qt's length
    const QByteArray trns = pngChunk("tRNS", alphas);

    QByteArray png("\x89PNG\r\n\x1a\n");
    png += pngChunk("IHDR", bigEndian(quint32(size.width())) + bigEndian(quint32(size.height())) +
                                QByteArray("\x08\x03\0\0\0", 5));
    if (transparency == PaletteTransparency::BeforePalette) png += trns;
    png += pngChunk("PLTE", palette);
    if (transparency == PaletteTransparency::AfterPalette) png += trns;
    if (!animated) return png + pngChunk("IDAT", data) + pngChunk("IEND", {});

    png += pngChunk("acTL", bigEndian(2) + bigEndian(0));
    // fcTL and fdAT share one running number while IDAT has none: the chunks here get fcTL 0, fcTL
    // 1 and fdAT 2.
    quint32 sequence = 0;
    for (int frame = 0; frame < 2; ++frame) {
        png +=
            pngChunk("fcTL", bigEndian(sequence++) + bigEndian(quint32(size.width())) +
                                 bigEndian(quint32(size.height())) + bigEndian(0) + bigEndian(0) +
                                 bigEndian(1, 2) + bigEndian(10, 2) + QByteArray(2, '\0'));
        png += frame == 0 ? pngChunk("IDAT", data) : pngChunk("fdAT", bigEndian(sequence++) + data);
    }
    return png + pngChunk("IEND", {});
}

QImage palettePicture(QSize size, bool transparent) {
    QImage image(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int i = colourAt(x, y);
            image.setPixel(x, y,
                           transparent ? qPremultiply(qRgba(qRed(kColours[i]), qGreen(kColours[i]),
                                                            qBlue(kColours[i]), kAlphas[i]))
                                       : kColours[i]);
        }
    }
    return image;
}

}  // namespace quorvane::testing
