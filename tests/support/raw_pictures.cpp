/*
 * Builds TIFF-based files in memory: tag entries are collected in a Directory, which can tell its
 * size before it is written out. Entries hold absolute file offsets that depend on the directory's
 * own size, so each layout is made twice, first with provisional offsets to measure it and then
 * with the real ones. This works because an offset takes four bytes whatever its value. The number
 * of entries and the length of their values must therefore be the same in both rounds.
 */
#include "support/raw_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "support/test_pictures.h"

namespace quorvane::testing {

namespace {

enum Type : quint16 {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSRational = 10
};

// The default covers bytes and text. add() handles widths of 1, 2 and 4 only, which is why
// rationals() fills its data itself.
int typeBytes(quint16 type) {
    switch (type) {
        case kShort:
            return 2;
        case kLong:
            return 4;
        case kRational:
        case kSRational:
            return 8;
        default:
            return 1;
    }
}

// Low byte first, as the "II" at the start of the files promises: 0x1234 is written as 34 12.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// One directory of little-endian TIFF entries; values that do not fit an entry follow it.
class Directory {
public:
    void shorts(quint16 tag, std::vector<quint32> values) { add(tag, kShort, values); }
    void longs(quint16 tag, std::vector<quint32> values) { add(tag, kLong, values); }
    void bytes(quint16 tag, std::vector<quint32> values) { add(tag, kByte, values); }
    void ascii(quint16 tag, const QByteArray& text) {
        Entry& e = entries_[tag];
        e.type = kAscii;
        // TIFF counts the closing NUL, so "PENTAX" has a count of 7.
        e.count = quint32(text.size() + 1);
        e.data = text + '\0';
    }
    // Rationals of numerator and denominator pairs.
    void rationals(quint16 tag, quint16 type, std::vector<quint32> pairs) {
        Entry& e = entries_[tag];
        e.type = type;
        // The count is of rationals, not of numbers: six values make three.
        e.count = quint32(pairs.size() / 2);
        e.data.clear();
        for (quint32 v : pairs) put32(e.data, v);
    }

    // The size the directory takes with its values.
    quint32 size() const {
        // Two bytes for the number of entries, twelve for each entry and four for the next
        // directory's offset. Values longer than four bytes come on top, rounded up to even. A
        // directory with just the shorts 8, 8, 8 takes 2 + 12 + 4 + 6 = 24 bytes. This must match
        // what write() puts out, or the offsets computed from it go wrong.
        quint32 n = 2 + 12 * quint32(entries_.size()) + 4;
        for (const auto& [tag, e] : entries_)
            if (e.data.size() > 4) n += quint32(e.data.size() + (e.data.size() & 1));
        return n;
    }

    // The directory written at `at`, its values after it, and `next` as the following one.
    QByteArray write(quint32 at, quint32 next) const {
        QByteArray out;
        QByteArray extra;
        const quint32 extraAt = at + 2 + 12 * quint32(entries_.size()) + 4;
        put16(out, quint16(entries_.size()));
        for (const auto& [tag, e] : entries_) {
            put16(out, tag);
            put16(out, e.type);
            put32(out, e.count);
            if (e.data.size() <= 4) {
                // Short values sit at the start of the four-byte field, with zeros after them: the
                // short 1 becomes 01 00 00 00.
                out.append(e.data);
                out.append(QByteArray(4 - e.data.size(), '\0'));
            } else {
                // The offset counts from the start of the file, so the result is valid only when
                // placed exactly at `at`.
                put32(out, extraAt + quint32(extra.size()));
                extra.append(e.data);
                if (extra.size() & 1) extra.append('\0');
            }
        }
        put32(out, next);
        return out + extra;
    }

private:
    struct Entry {
        quint16 type = kShort;
        quint32 count = 0;
        QByteArray data;
    };
    void add(quint16 tag, quint16 type, const std::vector<quint32>& values) {
        // Setting a tag again replaces its entry, data included. makeCameraTiff() relies on this
        // to turn one description into another.
        Entry& e = entries_[tag];
        e.type = type;
        e.count = quint32(values.size());
        e.data.clear();
        for (quint32 v : values) {
            if (typeBytes(type) == 1) e.data.append(char(v));
            if (typeBytes(type) == 2) put16(e.data, quint16(v));
            if (typeBytes(type) == 4) put32(e.data, v);
        }
    }
    std::map<quint16, Entry> entries_;  // in the ascending order of tags TIFF asks for
};

// sRGB to linear light, 0..65535.
quint16 linear(int value) {
    // Reverses the sRGB transfer curve: 0 stays 0, 255 becomes 65535, and 128 comes to about 0.216
    // of full light, or roughly 14146.
    const double v = value / 255.0;
    const double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return quint16(std::lround(l * 65535));
}

QByteArray jpegOf(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image.convertToFormat(QImage::Format_RGB32));
    return bytes;
}

// XYZ to linear sRGB, as signed rationals over 1000000: a camera whose colours are sRGB's.
std::vector<quint32> srgbColourMatrix() {
    const double m[9] = {3.240479, -1.537150, -0.498535, -0.969256, 1.875992,
                         0.041556, 0.055648,  -0.204043, 1.057311};
    std::vector<quint32> pairs;
    for (double v : m) {
        // The detour through qint32 keeps the two's complement bits of negative values: -0.498535
        // is stored as -498535 over 1000000.
        pairs.push_back(quint32(qint32(std::lround(v * 1000000))));
        pairs.push_back(1000000);
    }
    return pairs;
}

}  // namespace

Scene sceneOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // The function holds its own image, so it may outlive the one passed in. Coordinates must lie
    // within that image, so a DNG made from it must not be larger.
    return [rgb](int x, int y) { return rgb.pixel(x, y); };
}

// `scene` must be set and is asked once for each pixel, row by row. The samples and the preview
// are made before the directories, whose entries need their lengths.
QByteArray makeDng(const DngOptions& options) {
    const int width = options.size.width(), height = options.size.height();
    const int samples = options.mosaic ? 1 : 3;
    QByteArray raw;
    raw.reserve(qsizetype(width) * height * samples * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = options.scene(x, y);
            if (options.mosaic) {
                // RGGB: red on even rows and columns, blue on odd ones, green between.
                const int channel = (y % 2) + (x % 2);
                put16(raw, linear(channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c)));
            } else {
                put16(raw, linear(qRed(c)));
                put16(raw, linear(qGreen(c)));
                put16(raw, linear(qBlue(c)));
            }
        }

    const QByteArray jpeg =
        options.preview.isNull() ? QByteArray() : jpegOf(options.preview, options.previewQuality);

    auto mainDirectory = [&](quint32 previewAt, quint32 rawAt) {
        Directory d;
        d.longs(254, {0});  // the main image
        d.longs(256, {quint32(width)});
        d.longs(257, {quint32(height)});
        // One value for each sample. A mosaic's single 16 fits in the entry, while the three of
        // linear RGB take six bytes and move behind the directory.
        d.shorts(258, std::vector<quint32>(size_t(samples), 16));
        d.shorts(259, {1});
        d.shorts(262, {options.mosaic ? 32803u : 34892u});
        d.ascii(271, "Quorvane");
        d.ascii(272, "Test Sensor");
        d.longs(273, {rawAt});
        if (options.orientation) d.shorts(274, {quint32(options.orientation)});
        d.shorts(277, {quint32(samples)});
        d.longs(278, {quint32(height)});
        d.longs(279, {quint32(raw.size())});
        d.shorts(284, {1});
        // An offset of 0 stands for no preview and leaves the entry out.
        if (previewAt) d.longs(330, {previewAt});
        if (options.mosaic) {
            d.shorts(33421, {2, 2});
            // Has to agree with `channel` above: red, green, green, blue, read row by row.
            d.bytes(33422, {0, 1, 1, 2});
        }
        d.bytes(50706, {1, 4, 0, 0});
        d.bytes(50707, {1, 1, 0, 0});
        d.ascii(50708, "Quorvane Test Sensor");
        d.longs(50714, {0});
        // The black and white limits are the ends of the range that linear() produces.
        d.longs(50717, {65535});
        d.rationals(50721, kSRational, srgbColourMatrix());
        d.rationals(50728, kRational, {1, 1, 1, 1, 1, 1});
        d.shorts(50778, {21});  // D65
        return d;
    };
    auto previewDirectory = [&](quint32 jpegAt) {
        Directory d;
        d.longs(254, {1});  // a reduced picture
        d.longs(256, {quint32(options.preview.width())});
        d.longs(257, {quint32(options.preview.height())});
        d.shorts(258, {8, 8, 8});
        d.shorts(259, {7});  // JPEG
        d.shorts(262, {6});  // YCbCr
        d.longs(273, {jpegAt});
        d.shorts(277, {3});
        d.longs(278, {quint32(options.preview.height())});
        d.longs(279, {quint32(jpeg.size())});
        d.shorts(284, {1});
        return d;
    };

    // Header, main directory, preview directory, preview, raw data: the raw data last, so that
    // a file cut short loses it first.
    const quint32 mainAt = 8;
    // The 1 is a placeholder: any value but 0 makes the preview entry count towards the size.
    const quint32 mainSize = mainDirectory(jpeg.isEmpty() ? 0 : 1, 0).size();
    const quint32 previewAt = jpeg.isEmpty() ? 0 : mainAt + mainSize;
    const quint32 previewSize = jpeg.isEmpty() ? 0 : previewDirectory(0).size();
    const quint32 jpegAt = previewAt + previewSize;
    quint32 rawAt = (jpeg.isEmpty() ? mainAt + mainSize : jpegAt + quint32(jpeg.size()));
    // Rounds up to an even offset: 1001 becomes 1002, and the gap is filled with a zero byte
    // before the raw data.
    rawAt += rawAt & 1;

    // These four bytes and the four of the directory's offset make up the 8 that mainAt stands
    // for.
    QByteArray out("II*\0", 4);
    put32(out, mainAt);
    out += mainDirectory(previewAt, rawAt).write(mainAt, 0);
    if (!jpeg.isEmpty()) {
        // The preview is reached through the main directory's entry 330, not as a following
        // directory, so both are written with 0 as the next one.
        out += previewDirectory(jpegAt).write(previewAt, 0);
        out += jpeg;
    }
    out.append(QByteArray(rawAt - quint32(out.size()), '\0'));
    out += raw;
    return out;
}

bool writeDng(const QString& path, const DngOptions& options) {
    return writeBytes(path, makeDng(options));
}

namespace {

// An 8-bit RGB TIFF of the image in one strip; `extra` adds entries to its directory, which
// may place data at `tail`, the offset just after the pixels.
QByteArray tiffOf(const QImage& image, const std::function<void(Directory&, quint32 tail)>& extra,
                  QByteArray tailBytes = {}) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    // Copied row by row because QImage pads its lines to four bytes: a row 5 pixels wide has 15
    // bytes of colour in a line of 16.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    auto directory = [&](quint32 pixelsAt) {
        Directory d;
        d.longs(256, {quint32(rgb.width())});
        d.longs(257, {quint32(rgb.height())});
        d.shorts(258, {8, 8, 8});
        d.shorts(259, {1});
        d.shorts(262, {2});
        d.longs(273, {pixelsAt});
        d.shorts(277, {3});
        d.longs(278, {quint32(rgb.height())});
        d.longs(279, {quint32(pixels.size())});
        d.shorts(284, {1});
        // Runs after the standard entries so that `extra` can replace them. It is called once for
        // measuring and once for writing, and only the second call gets the final `tail`; it must
        // add the same entries both times.
        extra(d, pixelsAt + quint32(pixels.size()));
        return d;
    };
    const quint32 at = 8;
    quint32 pixelsAt = at + directory(0).size();
    pixelsAt += pixelsAt & 1;
    QByteArray out("II*\0", 4);
    put32(out, at);
    out += directory(pixelsAt).write(at, 0);
    out.append(QByteArray(pixelsAt - quint32(out.size()), '\0'));
    return out + pixels + tailBytes;
}

}  // namespace

QByteArray makeTiffWithMake(const QImage& image, const QByteArray& make) {
    return tiffOf(image, [&](Directory& d, quint32) { d.ascii(271, make); });
}

QByteArray makeCameraTiff(const QImage& image, quint32 photometric, quint32 compression,
                          bool inFirst) {
    // Describes 16 x 16 samples of 16 bits in one strip, hence 16 * 16 * 2 = 512 bytes.
    auto mark = [&](Directory& d, quint32 samplesAt) {
        d.longs(256, {16});
        d.longs(257, {16});
        d.shorts(258, {16});
        d.shorts(259, {compression});
        d.shorts(262, {photometric});
        d.longs(273, {samplesAt});
        d.shorts(277, {1});
        d.longs(278, {16});
        d.longs(279, {512});
    };
    const QByteArray samples(512, '\x40');
    if (inFirst)
        return tiffOf(
            image,
            [&](Directory& d, quint32 tail) {
                // Replaces the thumbnail's size, format and strip entries. The thumbnail's pixels
                // are still in the file, but the directory now points past them to the samples.
                mark(d, tail);
                d.ascii(271, "PENTAX");
            },
            samples);
    // The sub-directory after the thumbnail's pixels, its samples after it.
    quint32 subAt = 0;
    auto withSub = [&](Directory& d, quint32 tail) {
        d.ascii(271, "NIKON CORPORATION");
        d.longs(330, {tail});
        // Each call overwrites this, so it ends up with the final offset from the writing round.
        subAt = tail;
    };
    tiffOf(image, withSub);  // finds where the sub-directory goes
    Directory sub;
    // Measured with a placeholder offset. The second mark() sets the same tags, so the size stays
    // the same: nine entries, 2 + 9 * 12 + 4 = 114 bytes.
    mark(sub, 0);
    const quint32 samplesAt = subAt + sub.size();
    mark(sub, samplesAt);
    return tiffOf(image, withSub, sub.write(subAt, 0) + samples);
}
}  // namespace quorvane::testing
