#include "pictures/formats/png/png_resumed.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "pictures/core/interruption.h"
#include "pictures/formats/png/png_spng.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

constexpr qsizetype kStoredBlockBytes = 65535;

void appendBigEndian(QByteArray& bytes, quint32 value) {
    const char b[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    bytes.append(b, 4);
}

void appendChunk(QByteArray& bytes, const char* type, const QByteArray& data) {
    appendBigEndian(bytes, quint32(data.size()));
    const qsizetype start = bytes.size();
    bytes.append(type, 4);
    bytes.append(data);
    const auto* body = reinterpret_cast<const Bytef*>(bytes.constData() + start);
    appendBigEndian(bytes, quint32(crc32(crc32(0, nullptr, 0), body, uInt(data.size() + 4))));
}

// The columns of the stored rows a clip needs: whole bytes, from the first pixel of the byte
// that holds the clip's first pixel.
struct Columns {
    size_t from = 0, to = 0;  // bytes of a stored row
    int firstPixel = 0;
};

Columns columnsOf(const PngLayout& layout, QRect clip) {
    // Below 8 bits a pixel has one sample.
    const int bitsPerPixel = layout.bitDepth < 8 ? layout.bitDepth : layout.pixelBytes * 8;
    Columns columns;
    if (bitsPerPixel >= 8) {
        columns.firstPixel = clip.x();
        columns.from = size_t(clip.x()) * size_t(bitsPerPixel / 8);
        columns.to = size_t(clip.right() + 1) * size_t(bitsPerPixel / 8);
    } else {
        const int perByte = 8 / bitsPerPixel;
        columns.firstPixel = clip.x() / perByte * perByte;
        columns.from = size_t(clip.x() / perByte);
        columns.to = size_t((clip.right() + 1 + perByte - 1) / perByte);
    }
    return columns;
}

// The PNG of rows `first`..`last` of the file, in the columns asked for, made as libspng reads
// it: a stored deflate block of unfiltered rows to each IDAT chunk.
class RegionPng {
public:
    RegionPng(PngRows& rows, const PngLayout& layout, const QByteArray& head, QRect clip)
        : rows_(rows), columns_(columnsOf(layout, clip)), rowsLeft_(clip.height()) {
        bytes_.append("\x89PNG\r\n\x1a\n", 8);
        QByteArray ihdr;
        appendBigEndian(ihdr, quint32(clip.right() + 1 - columns_.firstPixel));
        appendBigEndian(ihdr, quint32(clip.height()));
        const char rest[5] = {char(layout.bitDepth), char(layout.colourType), 0, 0, 0};
        ihdr.append(rest, 5);
        appendChunk(bytes_, "IHDR", ihdr);
        bytes_.append(head);
    }

    int firstPixel() const { return columns_.firstPixel; }
    bool failed() const { return failed_; }

    static int read(spng_ctx*, void* user, void* dest, size_t length) {
        return static_cast<RegionPng*>(user)->read(static_cast<char*>(dest), length);
    }

private:
    int read(char* dest, size_t length) {
        while (size_t(bytes_.size() - at_) < length) {
            bytes_.remove(0, at_);
            at_ = 0;
            if (ended_ || !produce()) return SPNG_IO_EOF;
        }
        std::memcpy(dest, bytes_.constData() + at_, length);
        at_ += qsizetype(length);
        return 0;
    }

    // Appends the next IDAT chunk, and IEND after the last. False when the rows could not be
    // read. Called by libspng, so it throws nothing of its own: libspng's rows check for an
    // interruption.
    bool produce() {
        while (carry_.size() < kStoredBlockBytes && rowsLeft_ > 0) {
            const uchar* row = rows_.next();
            if (!row) {
                failed_ = true;
                return false;
            }
            --rowsLeft_;
            carry_.append('\0');  // filter type None
            carry_.append(reinterpret_cast<const char*>(row) + columns_.from,
                          qsizetype(columns_.to - columns_.from));
        }
        const qsizetype length = std::min(carry_.size(), kStoredBlockBytes);
        const bool last = rowsLeft_ == 0 && length == carry_.size();
        QByteArray data;
        if (!headerWritten_) data.append("\x78\x01", 2);
        headerWritten_ = true;
        const char block[5] = {char(last ? 1 : 0), char(length), char(length >> 8), char(~length),
                               char(~length >> 8)};
        data.append(block, 5);
        data.append(carry_.constData(), length);
        adler_ = adler32(adler_, reinterpret_cast<const Bytef*>(carry_.constData()), uInt(length));
        carry_.remove(0, length);
        if (last) appendBigEndian(data, quint32(adler_));
        appendChunk(bytes_, "IDAT", data);
        if (last) {
            appendChunk(bytes_, "IEND", {});
            ended_ = true;
        }
        return true;
    }

    PngRows& rows_;
    const Columns columns_;
    int rowsLeft_;
    QByteArray bytes_;  // made and not yet read from at_
    qsizetype at_ = 0;
    QByteArray carry_;  // filtered bytes not yet in a block
    uLong adler_ = adler32(0, nullptr, 0);
    bool headerWritten_ = false, ended_ = false, failed_ = false;
};

}  // namespace

std::optional<QImage> decodeFromCheckpoint(QIODevice& device, QSize stored, QRect clip, QSize out,
                                           PngIndex& index) {
    const std::optional<PngLayout> layout = readPngLayout(device);
    if (!layout || QSize(int(layout->width), int(layout->height)) != stored) return {};
    index.suit(*layout);
    QByteArray head(qsizetype(layout->firstIdat - layout->headStart), Qt::Uninitialized);
    if (!device.seek(layout->headStart) || device.read(head.data(), head.size()) != head.size())
        return {};

    PngRows rows(device, *layout, index.nearest(clip.y()), &index);
    while (rows.row() < clip.y()) {
        checkInterruption();
        if (!rows.next()) return {};
    }
    RegionPng png(rows, *layout, head, clip);
    QImage image;
    try {
        image = decodeWithSpng(RegionPng::read, &png, {},
                               clip.translated(-png.firstPixel(), -clip.y()), out);
    } catch (const VbError&) {
        return {};
    }
    if (png.failed()) return {};
    // libspng reads the filter type of the row after the last it gives along with that row, so
    // the decode from the top refuses the file, or ends a row earlier, where that byte is damaged
    // or cut off. The row after the region is read here too (whole, which asks no less of the
    // file), so that a region resumed always has the rows the decode from the top gives.
    if (rows.row() < qint64(layout->height) && !rows.next()) return {};
    if (!rows.finish()) return {};
    return image;
}

}  // namespace quorvane::pictures
