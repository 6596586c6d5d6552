/*
 * Builds a HEIC file whose primary item is a grid, from tiles that libheif encodes one by one.
 * heifGridBytes cuts the picture up, encodedTile turns each piece into a complete file in memory,
 * and readTile takes from that file the decoder configuration and the coded data. The coded data
 * of the tiles is joined in row-major order with the grid descriptor behind it, and the boxes
 * describing the items are then written around it. Item numbers, property numbers and byte offsets
 * must agree across these boxes, so they are all derived from the same few lists. Any failure on
 * the way gives an empty result.
 */
#include "support/heif_grid.h"

#include <libheif/heif.h>

#include <QList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace quorvane::testing {

namespace {

// ---- Reading a tile's file: only what is needed, every size checked against the bytes. ----

// The contents of a box within a file: [begin, end).
struct Span {
    // Kept beside begin so that readTile can copy a box together with its header.
    qsizetype start = 0;  // where the box's header starts
    qsizetype begin = 0;  // where its contents start
    qsizetype end = 0;
};

// Reads forward through [at, end) of a byte array that must outlive it. The first failed read
// clears ok_ for good; later numbers then read as 0 and the position stays put, so a caller may
// read several fields and check ok() once.
class Reader {
public:
    Reader(const QByteArray& bytes, qsizetype at, qsizetype end)
        : bytes_(bytes), at_(at), end_(end) {}

    // A big-endian number of `size` bytes (0, 2, 4 or 8; 0 reads as 0).
    quint64 number(int size) {
        // Some widths come from four-bit fields in the file and could be any value up to 15;
        // others than these are refused.
        if (size != 0 && size != 1 && size != 2 && size != 4 && size != 8) ok_ = false;
        if (!ok_ || end_ - at_ < size) {
            ok_ = false;
            return 0;
        }
        quint64 value = 0;
        // The bytes 01 02 give 1 * 256 + 2 = 258.
        for (int i = 0; i < size; ++i) value = value << 8 | quint8(bytes_[at_ + i]);
        at_ += size;
        return value;
    }
    void skip(qsizetype size) {
        if (size > end_ - at_) ok_ = false;
        if (ok_) at_ += size;
    }
    qsizetype at() const { return at_; }
    bool ok() const { return ok_; }

private:
    const QByteArray& bytes_;
    qsizetype at_;
    qsizetype end_;
    bool ok_ = true;
};

// The first box of `type` among the boxes in [from, to), or nothing.
std::optional<Span> childBox(const QByteArray& bytes, qsizetype from, qsizetype to,
                             const char* type) {
    // A box header takes at least 8 bytes, four for the size and four for the type.
    while (to - from >= 8) {
        Reader header(bytes, from, to);
        quint64 size = header.number(4);
        const QByteArray name = bytes.mid(header.at(), 4);
        header.skip(4);
        // A size of 1 means that the real size follows the type as 64 bits, and 0 means that the
        // box runs to the end of the range.
        if (size == 1) size = header.number(8);
        if (size == 0) size = quint64(to - from);
        const qsizetype contents = header.at();
        // The size counts the header too, so a smaller one is invalid. This check also makes each
        // round advance by at least 8 bytes, which guarantees that the loop ends.
        if (!header.ok() || size < quint64(contents - from) || size > quint64(to - from))
            return std::nullopt;
        const qsizetype end = from + qsizetype(size);
        if (name == type) return Span{from, contents, end};
        from = end;
    }
    return std::nullopt;
}

// What a grid needs of one tile's file: its decoder configuration box and its coded data.
struct Tile {
    QByteArray hvcC;  // the whole box
    QByteArray data;
};

// The extents of `item` in the file's iloc, joined; nothing if any lies outside the file or
// is not in the file itself.
std::optional<QByteArray> itemData(const QByteArray& file, Span iloc, quint32 item) {
    Reader r(file, iloc.begin, iloc.end);
    const int version = int(r.number(1));
    r.skip(3);
    const int sizes = int(r.number(1)), more = int(r.number(1));
    // Each byte packs two widths: 0x44 means 4-byte offsets and 4-byte lengths.
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    // Version 0 has no extent index, and its low four bits are reserved, so they are not taken as
    // a width.
    const int indexSize = version >= 1 ? more & 15 : 0;
    const quint64 items = r.number(version < 2 ? 2 : 4);
    for (quint64 i = 0; i < items && r.ok(); ++i) {
        const quint64 id = r.number(version < 2 ? 2 : 4);
        // The low four bits tell what the offsets are relative to; 0 means the file itself, the
        // one case accepted below.
        const int method = version >= 1 ? int(r.number(2) & 15) : 0;
        const quint64 reference = r.number(2);
        const quint64 base = r.number(baseSize);
        const quint64 extents = r.number(2);
        QByteArray data;
        for (quint64 e = 0; e < extents && r.ok(); ++e) {
            // The index is of no use here but has to be read to reach the offset behind it.
            r.number(indexSize);
            const quint64 offset = base + r.number(offsetSize);
            const quint64 length = r.number(lengthSize);
            // Subtracting the offset from the file size, rather than adding the length to it,
            // keeps a huge length from wrapping round and passing.
            if (offset > quint64(file.size()) || length > quint64(file.size()) - offset)
                return std::nullopt;
            data += file.mid(qsizetype(offset), qsizetype(length));
        }
        // Entries vary in length, so those before the wanted one must be read through as well.
        // Without the ok() test, an entry cut short could match with zeros in place of its missing
        // fields.
        if (r.ok() && id == item) {
            if (method != 0 || reference != 0 || data.isEmpty()) return std::nullopt;
            return data;
        }
    }
    return std::nullopt;
}

// The primary item's hvcC and data from a file libheif wrote for one picture.
std::optional<Tile> readTile(const QByteArray& file) {
    const auto meta = childBox(file, 0, file.size(), "meta");
    if (!meta) return std::nullopt;
    const qsizetype boxes = meta->begin + 4;  // after the full box's version and flags
    const auto pitm = childBox(file, boxes, meta->end, "pitm");
    const auto iloc = childBox(file, boxes, meta->end, "iloc");
    const auto iprp = childBox(file, boxes, meta->end, "iprp");
    // The first hvcC is taken without consulting the property associations, which relies on the
    // file holding a single coded picture.
    const auto ipco = iprp ? childBox(file, iprp->begin, iprp->end, "ipco") : std::nullopt;
    const auto hvcC = ipco ? childBox(file, ipco->begin, ipco->end, "hvcC") : std::nullopt;
    if (!pitm || !iloc || !hvcC) return std::nullopt;
    Reader r(file, pitm->begin, pitm->end);
    const int version = int(r.number(1));
    r.skip(3);
    // Version 0 of pitm stores a 16-bit item number, later versions a 32-bit one.
    const quint32 primary = quint32(r.number(version == 0 ? 2 : 4));
    if (!r.ok()) return std::nullopt;
    const auto data = itemData(file, *iloc, primary);
    if (!data) return std::nullopt;
    // The box is copied from its header on, so it can go into the new file's ipco unchanged.
    return Tile{file.mid(hvcC->start, hvcC->end - hvcC->start), *data};
}

// ---- Encoding the tiles through libheif. ----

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// Called by libheif with pieces of the finished file; the last argument is the QByteArray that
// encodedTile passed to heif_context_write.
heif_error appendTo(heif_context*, const void* data, size_t size, void* bytes) {
    static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// The tile at `origin` of `rgb` (RGB888), as a file of its own; pixels beyond the picture
// repeat its last column and row.
QByteArray encodedTile(heif_encoder* encoder, const QImage& rgb, QPoint origin, QSize tile) {
    heif_image* made = nullptr;
    if (heif_image_create(tile.width(), tile.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &made)
            .code)
        return {};
    // Takes ownership at once, so that the early returns below release the image.
    std::unique_ptr<heif_image, ImageDeleter> picture(made);
    if (heif_image_add_plane(made, heif_channel_interleaved, tile.width(), tile.height(), 8).code)
        return {};
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(made, heif_channel_interleaved, &stride);
    // For a picture 1000 pixels wide and tiles of 512, the second tile starts at 512 and has 488
    // real columns; the other 24 repeat the last of them.
    const int inside = std::min(tile.width(), rgb.width() - origin.x());
    for (int y = 0; y < tile.height(); ++y) {
        // Rows below the picture read its last row again.
        const uchar* source =
            rgb.constScanLine(std::min(origin.y() + y, rgb.height() - 1)) + origin.x() * 3;
        // The stride may be larger than three bytes times the width, so lines are found through
        // it.
        uint8_t* line = plane + qsizetype(y) * stride;
        std::memcpy(line, source, size_t(inside) * 3);
        for (int x = inside; x < tile.width(); ++x)
            std::memcpy(line + x * 3, source + (inside - 1) * 3, 3);
    }
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    QByteArray file;
    heif_writer writer{1, appendTo};
    // On failure the empty result makes readTile find no meta box, and heifGridBytes gives up in
    // turn.
    if (heif_context_encode_image(context.get(), made, encoder, nullptr, nullptr).code ||
        heif_context_write(context.get(), &writer, &file).code)
        return {};
    return file;
}

// ---- Writing the grid file. ----

void put16(QByteArray& out, quint32 value) {
    out += char(value >> 8);
    out += char(value);
}
void put32(QByteArray& out, quint32 value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// The size field counts its own 8 header bytes: 16 bytes of contents give a size of 24.
QByteArray box(const char* type, const QByteArray& contents) {
    QByteArray out;
    put32(out, quint32(8 + contents.size()));
    return out + QByteArray(type, 4) + contents;
}

// The version fills the top byte and the flags the other three: version 2 with flags 1 is written
// as 0x02000001.
QByteArray fullBox(const char* type, int version, quint32 flags, const QByteArray& contents) {
    QByteArray header;
    put32(header, quint32(version) << 24 | flags);
    return box(type, header + contents);
}

QByteArray ispe(QSize size) {
    QByteArray contents;
    put32(contents, quint32(size.width()));
    put32(contents, quint32(size.height()));
    return fullBox("ispe", 0, 0, contents);
}

// The ImageGrid descriptor: its version, flags (1: 32-bit sizes), rows and columns less one,
// and the output size.
QByteArray gridDescriptor(int rows, int columns, QSize output) {
    const bool wide = output.width() > 0xFFFF || output.height() > 0xFFFF;
    QByteArray out;
    out += char(0);
    out += char(wide ? 1 : 0);
    // Storing one less lets 256 rows fit into a byte, which is why heifGridBytes allows no more
    // than that.
    out += char(rows - 1);
    out += char(columns - 1);
    for (const int side : {output.width(), output.height()}) {
        if (wide)
            put32(out, quint32(side));
        else
            put16(out, quint32(side));
    }
    return out;
}

}  // namespace

QByteArray heifGridBytes(const QImage& image, const HeifGrid& grid) {
    const QSize tile = grid.tile;
    if (image.isNull() || tile.isEmpty()) return {};
    // Rounds up, so that a partly filled tile counts: 1000 pixels at 512 per tile give 2 columns.
    const int columns = (image.width() + tile.width() - 1) / tile.width();
    const int rows = (image.height() + tile.height() - 1) / tile.height();
    const int count = rows * columns;
    // The grid itself needs an item number after the tiles, hence the one added; 256 by 256 tiles
    // would therefore be too many.
    if (rows > 256 || columns > 256 || count + 1 > 0xFFFF) return {};  // 8- and 16-bit fields
    const int named = grid.named < 0 ? count : std::min(grid.named, count);
    const QSize output = grid.claimed.isEmpty() ? image.size() : grid.claimed;

    heif_encoder* made = nullptr;
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &made).code)
        return {};
    // One encoder with the same settings serves all tiles. Declared after the context it came
    // from, it is released first.
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(made);
    heif_encoder_set_lossy_quality(made, grid.quality);
    if (grid.preset) heif_encoder_set_parameter(made, "preset", grid.preset);

    // The tiles in row-major order; tiles whose hvcC is alike share one property.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // configurationOf maps each tile to its entry in configurations, and tileAt holds the position
    // in data where each tile starts.
    QList<QByteArray> configurations;
    QList<int> configurationOf;
    QByteArray data;
    QList<qsizetype> tileAt;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const QPoint origin(column * tile.width(), row * tile.height());
            const std::optional<Tile> coded = readTile(encodedTile(made, rgb, origin, tile));
            if (!coded) return {};
            // Comparing whole boxes usually leaves few distinct properties, which keeps their
            // numbers small.
            qsizetype index = configurations.indexOf(coded->hvcC);
            if (index < 0) {
                index = configurations.size();
                configurations.append(coded->hvcC);
            }
            configurationOf.append(int(index));
            tileAt.append(data.size());
            data += coded->data;
        }
    // One extra entry marks the end of the last tile, so tile i always spans tileAt[i] to tileAt[i
    // + 1].
    tileAt.append(data.size());
    // The descriptor is stored like coded data, behind the tiles, and is located through iloc as
    // they are.
    const qsizetype descriptorAt = data.size();
    data += gridDescriptor(rows, columns, output);
    const quint32 gridItem = quint32(count + 1);  // tiles are items 1..count

    QByteArray handler(4, '\0');
    handler += "pict";
    handler += QByteArray(12 + 1, '\0');  // reserved, and an empty name

    QByteArray primary;
    put16(primary, gridItem);

    QByteArray entries;
    put16(entries, quint32(count + 1));
    for (quint32 item = 1; item <= gridItem; ++item) {
        QByteArray entry;
        put16(entry, item);
        put16(entry, 0);  // not protected
        entry += item == gridItem ? "grid" : "hvc1";
        entry += '\0';                                                   // no name
        entries += fullBox("infe", 2, item == gridItem ? 0 : 1, entry);  // tiles hidden
    }

    QByteArray references;
    put16(references, gridItem);
    // With fewer tiles named than the descriptor's rows and columns call for, the rest still exist
    // as items but the grid does not refer to them.
    put16(references, quint32(named));
    for (int i = 0; i < named; ++i) put16(references, quint32(i + 1));

    // Properties: the distinct hvcC boxes, then the tile's ispe and the grid's, numbered from 1.
    QByteArray properties = configurations.join();
    properties += ispe(tile) + ispe(output);
    // With two distinct hvcC boxes, the tile size is property 3 and the grid size property 4. This
    // must follow the order in which the boxes were joined above.
    const quint32 tileSize = quint32(configurations.size() + 1), gridSize = tileSize + 1;
    // In the short form a byte holds the essential flag in its top bit and leaves 7 bits for the
    // number. Beyond 127 every association takes two bytes, which flag 1 of the ipma box
    // announces.
    const bool wideIndices = gridSize > 127;
    QByteArray associations;
    put32(associations, quint32(count + 1));
    const auto associate = [&](quint32 property, bool essential) {
        if (wideIndices)
            put16(associations, (essential ? 0x8000 : 0) | property);
        else
            associations += char((essential ? 0x80 : 0) | property);
    };
    for (int i = 0; i < count; ++i) {
        put16(associations, quint32(i + 1));
        associations += char(2);
        // Marked essential because a reader that cannot handle the decoder configuration must not
        // try to decode the tile; the size is merely descriptive.
        associate(quint32(configurationOf[i] + 1), true);
        associate(tileSize, false);
    }
    put16(associations, gridItem);
    associations += char(1);
    associate(gridSize, false);

    // The item locations: absolute offsets into the mdat, which follows the meta box.
    const QByteArray fileType = box("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
    // The offsets depend on the length of this very box, so it is built twice: first with 0 to
    // measure it, then with the real position. That works because every offset takes four bytes
    // whatever its value.
    const auto meta = [&](quint32 dataAt) {
        QByteArray locations;
        locations += char(0x44);  // 4-byte offsets and lengths
        locations += char(0);     // no base offset
        put16(locations, quint32(count + 1));
        for (quint32 item = 1; item <= gridItem; ++item) {
            const bool isGrid = item == gridItem;
            // Items count from 1 but tileAt from 0, so item 1 spans tileAt[0] to tileAt[1].
            const qsizetype from = isGrid ? descriptorAt : tileAt[item - 1];
            const qsizetype to = isGrid ? data.size() : tileAt[item];
            put16(locations, item);
            put16(locations, 0);  // in this file
            put16(locations, 1);  // one extent
            put32(locations, dataAt + quint32(from));
            put32(locations, quint32(to - from));
        }
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, handler) + fullBox("pitm", 0, 0, primary) +
                           fullBox("iinf", 0, 0, entries) +
                           fullBox("iref", 0, 0, box("dimg", references)) +
                           box("iprp", box("ipco", properties) +
                                           fullBox("ipma", 0, wideIndices ? 1 : 0, associations)) +
                           fullBox("iloc", 0, 0, locations));
    };
    // The last 8 bytes are the mdat header. With a meta box of 1000 bytes the data starts at 24 +
    // 1000 + 8 = 1032.
    const qsizetype dataAt = fileType.size() + meta(0).size() + 8;
    // Offsets and box sizes are written as 32 bits; a larger file is refused rather than written
    // with truncated numbers.
    if (quint64(dataAt) + quint64(data.size()) > 0xFFFFFFFFu) return {};
    return fileType + meta(quint32(dataAt)) + box("mdat", data);
}

}  // namespace quorvane::testing
