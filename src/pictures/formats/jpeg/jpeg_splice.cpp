#include "pictures/formats/jpeg/jpeg_splice.h"

#include <cstdlib>
#include <numeric>

namespace quorvane::pictures {

namespace {

// Rows made up at most; restart markers after a number of MCUs that does not divide the rows
// well can need several to come out at the file's marker numbers.
constexpr int kMaxMadeRows = 16;

// Coded bits, the first highest, with byte stuffing.
class BitWriter {
public:
    void put(std::uint32_t bits, int n) {
        bits_ = bits_ << n | (bits & ((std::uint64_t(1) << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            putByte(uchar(bits_ >> count_));
        }
        bits_ &= (std::uint64_t(1) << count_) - 1;
    }
    // Ones up to the byte's end, then restart marker `number`.
    void restart(int number) {
        if (count_ > 0) put(0xFF, 8 - count_);
        bytes_.append(char(0xFF));
        bytes_.append(char(0xD0 + number));
    }
    // The bits waiting for a byte, then the lower bits of `byte` that fill it.
    void finish(uchar byte) {
        const int low = 8 - count_;
        putByte(uchar(bits_ << low | (byte & ((1U << low) - 1))));
        count_ = 0;
        bits_ = 0;
    }
    int pending() const { return count_; }
    QByteArray& bytes() { return bytes_; }

private:
    void putByte(uchar byte) {
        bytes_.append(char(byte));
        if (byte == 0xFF) bytes_.append('\0');
    }
    QByteArray bytes_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// The magnitude category of a coefficient: how many bits its value takes.
int category(int value) {
    int magnitude = std::abs(value), bits = 0;
    while (magnitude > 0) {
        magnitude >>= 1;
        ++bits;
    }
    return bits;
}

// The bits of a value of its category: the value, or for a negative one the value minus one.
std::uint32_t valueBits(int value, int bits) {
    return value >= 0 ? std::uint32_t(value) : std::uint32_t(value + (1 << bits) - 1);
}

// DC differences, each of a category the table has a code for, adding up to `target`; no more
// than `most` of them.
std::optional<std::vector<int>> differences(int target, const HuffmanTable& dc, int most) {
    std::vector<int> parts;
    while (target != 0) {
        if (int(parts.size()) >= most || parts.size() >= 32) return {};
        const int needed = category(target);
        int bits = 0, step = 0;
        for (int c = std::min(needed, 15); c >= 1 && bits == 0; --c)
            if (dc.code(c).length != 0) bits = c;
        if (bits != 0) {
            step = std::min(std::abs(target), (1 << bits) - 1);
        } else {  // only longer categories: overshoot by the least of one, and come back
            for (int c = needed + 1; c <= 15 && bits == 0; ++c)
                if (dc.code(c).length != 0) bits = c;
            if (bits == 0) return {};
            step = 1 << (bits - 1);
        }
        parts.push_back(target > 0 ? step : -step);
        target -= parts.back();
    }
    return parts;
}

// The coefficients (as sizes) a component's first made block gets beyond its DC value, so that
// the made bits come out at a length of `residue` more, modulo 8.
struct Padding {
    std::vector<std::vector<int>> sizes;  // per component
};

std::optional<Padding> padding(const JpegRowIndex& index, int residue) {
    const int components = int(index.layout().components.size());
    struct Item {
        int component, size, cost;
    };
    std::vector<Item> items;
    for (int c = 0; c < components; ++c)
        for (int size = 1; size <= 15; ++size) {
            const HuffmanTable::Code code = index.acTable(c).code(size);  // run 0, this size
            if (code.length != 0) items.push_back({c, size, code.length + size});
        }
    // Breadth first over the residues modulo 8: the fewest coefficients for each.
    std::array<int, 8> from{}, by{};
    std::array<bool, 8> reached{};
    reached[0] = true;
    std::vector<int> frontier{0};
    while (!frontier.empty() && !reached[std::size_t(residue)]) {
        std::vector<int> next;
        for (const int r : frontier)
            for (int i = 0; i < int(items.size()); ++i) {
                const int to = (r + items[std::size_t(i)].cost) % 8;
                if (reached[std::size_t(to)]) continue;
                reached[std::size_t(to)] = true;
                from[std::size_t(to)] = r;
                by[std::size_t(to)] = i;
                next.push_back(to);
            }
        frontier = std::move(next);
    }
    if (!reached[std::size_t(residue)]) return {};
    Padding result;
    result.sizes.resize(std::size_t(components));
    for (int r = residue; r != 0; r = from[std::size_t(r)]) {
        const Item& item = items[std::size_t(by[std::size_t(r)])];
        result.sizes[std::size_t(item.component)].push_back(item.size);
    }
    return result;
}

// One made block: its DC difference, the padding coefficients, the end of the block. False when
// a table has no code for them.
bool putBlock(BitWriter& out, const HuffmanTable& dc, const HuffmanTable& ac, int difference,
              const std::vector<int>& padSizes) {
    const int bits = category(difference);
    const HuffmanTable::Code code = dc.code(bits);
    if (code.length == 0) return false;
    out.put(code.bits, code.length);
    out.put(valueBits(difference, bits), bits);
    for (const int size : padSizes) {
        const HuffmanTable::Code pad = ac.code(size);
        out.put(pad.bits, pad.length);
        out.put((1U << size) - 1, size);
    }
    const HuffmanTable::Code end = ac.code(0);
    if (end.length == 0) return false;
    out.put(end.bits, end.length);
    return true;
}

int blockBits(const HuffmanTable& dc, const HuffmanTable& ac, int difference) {
    const int bits = category(difference);
    return dc.code(bits).length + bits + ac.code(0).length;
}

// Made MCUs, `mcus` of them, that take the DC values from `from` to `to`'s and end at its bit
// of a byte. False when the tables cannot write them.
bool putRun(BitWriter& out, const JpegRowIndex& index, qint64 mcus, const std::array<int, 4>& from,
            const JpegPoint& to) {
    const JpegScanLayout& layout = index.layout();
    const int components = int(layout.components.size());
    std::vector<std::vector<int>> dcParts(static_cast<std::size_t>(components));
    int bits = out.pending();
    for (int c = 0; c < components; ++c) {
        const qint64 blocks = mcus * layout.blocksOf(layout.components[std::size_t(c)]);
        std::optional<std::vector<int>> parts =
            differences(to.predictors[std::size_t(c)] - from[std::size_t(c)], index.dcTable(c),
                        int(std::min<qint64>(blocks, 64)));
        if (!parts) return false;
        for (const int part : *parts)
            bits += blockBits(index.dcTable(c), index.acTable(c), part) -
                    blockBits(index.dcTable(c), index.acTable(c), 0);
        bits = (bits + int(blocks % 8) * blockBits(index.dcTable(c), index.acTable(c), 0)) % 8;
        dcParts[std::size_t(c)] = std::move(*parts);
    }
    std::optional<Padding> pads = padding(index, ((to.bit - bits) % 8 + 8) % 8);
    if (!pads) return false;
    const std::vector<int> none;
    for (qint64 mcu = 0; mcu < mcus; ++mcu)
        for (int c = 0; c < components; ++c) {
            const int blocks = layout.blocksOf(layout.components[std::size_t(c)]);
            const std::vector<int>& parts = dcParts[std::size_t(c)];
            for (int b = 0; b < blocks; ++b) {
                const qint64 at = mcu * blocks + b;
                if (!putBlock(out, index.dcTable(c), index.acTable(c),
                              at < qint64(parts.size()) ? parts[std::size_t(at)] : 0,
                              at == 0 ? pads->sizes[std::size_t(c)] : none))
                    return false;
            }
        }
    return out.pending() == to.bit;
}

// The header pieces of a stream whose frame is `height` rows high.
std::vector<SourcePiece> headerPieces(const JpegScanLayout& layout, qint64 height) {
    QByteArray heightBytes(2, '\0');
    heightBytes[0] = char(height >> 8);
    heightBytes[1] = char(height & 0xFF);
    return {{0, layout.heightAt, {}, {}},
            {0, 0, heightBytes, {}},
            {layout.heightAt + 2, layout.dataStart, {}, {}}};
}

}  // namespace

std::optional<SpliceStart> spliceStart(const JpegScanLayout& layout, int row) {
    if (row < 1 || row >= layout.mcuRows) return {};
    if (layout.restartInterval == 0) return SpliceStart{row, 1};
    // Made rows of MCUs that are a whole number of eight restart intervals fewer than the
    // file's rows above the row: the restart markers that follow them come at the same MCUs,
    // with the same numbers. Rows come back to that every `period` rows.
    const qint64 perRow = layout.mcusPerRow, interval = 8 * qint64(layout.restartInterval);
    const qint64 period = interval / std::gcd(perRow, interval);
    const int made = int((row - 1) % period) + 1;
    if (made <= kMaxMadeRows) return SpliceStart{row, made};
    return SpliceStart{row - (made - 1), 1};
}

std::optional<JpegSplice> spliceAt(const JpegRowIndex& index, SpliceStart start,
                                   const JpegRowEntry& entry, QIODevice& device) {
    const JpegScanLayout& layout = index.layout();
    const int components = int(layout.components.size());
    const qint64 perRow = layout.mcusPerRow, interval = layout.restartInterval;
    const int row = start.row, madeRows = start.madeRows;
    if (row < 1 || madeRows < 1 || madeRows > kMaxMadeRows || entry.offset < layout.dataStart)
        return {};
    const qint64 height = qint64(layout.height) - qint64(row - madeRows) * qint64(layout.mcuHeight);
    if (height > 65535) return {};
    const qint64 made = qint64(madeRows) * perRow;

    // The MCUs after the last restart marker in the made rows set the DC values; when a marker
    // ends them, the row starts after it with none.
    const bool markerEnds = interval > 0 && made % interval == 0;
    const qint64 lastPart = interval > 0 ? (made - 1) / interval * interval : 0;
    if (interval > 0) {
        const int toGo = markerEnds ? int(interval) : int(interval - (made - lastPart));
        const int number = int((markerEnds ? made / interval : lastPart / interval) & 7);
        if (entry.restartsToGo != toGo || entry.nextRestart != number) return {};
        if (markerEnds && (entry.bit != 0 || entry.predictors != std::array<int, 4>{})) return {};
    }

    std::vector<std::vector<int>> dcParts(static_cast<std::size_t>(components));
    Padding pads;
    pads.sizes.resize(std::size_t(components));
    if (!markerEnds) {
        int bits = 0;
        for (int c = 0; c < components; ++c) {
            const int blocks =
                int(made - lastPart) * layout.blocksOf(layout.components[std::size_t(c)]);
            std::optional<std::vector<int>> parts =
                differences(entry.predictors[std::size_t(c)], index.dcTable(c), blocks);
            if (!parts) return {};
            for (int b = 0; b < blocks; ++b)
                bits += blockBits(index.dcTable(c), index.acTable(c),
                                  b < int(parts->size()) ? (*parts)[std::size_t(b)] : 0);
            dcParts[std::size_t(c)] = std::move(*parts);
        }
        std::optional<Padding> found = padding(index, ((entry.bit - bits) % 8 + 8) % 8);
        if (!found) return {};
        pads = std::move(*found);
    }

    BitWriter out;
    int number = 0;
    const std::vector<int> none;
    for (qint64 mcu = 0; mcu < made; ++mcu) {
        if (interval > 0 && mcu > 0 && mcu % interval == 0) {
            out.restart(number);
            number = (number + 1) & 7;
        }
        const bool setting = !markerEnds && mcu >= lastPart;
        for (int c = 0; c < components; ++c) {
            const int blocks = layout.blocksOf(layout.components[std::size_t(c)]);
            for (int b = 0; b < blocks; ++b) {
                const qint64 at = (mcu - lastPart) * blocks + b;
                const std::vector<int>& parts = dcParts[std::size_t(c)];
                const int difference =
                    setting && at < qint64(parts.size()) ? parts[std::size_t(at)] : 0;
                if (!putBlock(out, index.dcTable(c), index.acTable(c), difference,
                              setting && at == 0 ? pads.sizes[std::size_t(c)] : none))
                    return {};
            }
        }
    }

    qint64 resume = entry.offset;
    if (markerEnds) {
        out.restart(number);
    } else if (out.pending() != entry.bit) {
        return {};
    } else if (entry.bit > 0) {
        // The row's first bits are the lower bits of a byte whose upper bits the made rows fill.
        char byte = 0, after = 0;
        if (!device.seek(entry.offset) || !device.getChar(&byte)) return {};
        out.finish(uchar(byte));
        resume = entry.offset + 1;
        if (uchar(byte) == 0xFF) {  // and its stuffed zero
            if (!device.getChar(&after) || after != 0) return {};
            ++resume;
        }
    }

    JpegSplice splice;
    splice.height = int(height);
    splice.shift = (row - madeRows) * layout.mcuHeight;
    splice.madeRows = madeRows * layout.mcuHeight;
    splice.pieces = headerPieces(layout, height);
    if (!out.bytes().isEmpty()) splice.pieces.push_back({0, 0, out.bytes(), {}});
    splice.pieces.push_back({resume, -1, {}, {}});
    return splice;
}

}  // namespace quorvane::pictures

namespace quorvane::pictures {

std::optional<JpegSplice> spliceColumns(const JpegRowIndex& index, int row,
                                        const std::vector<JpegRowIndex::Span>& rows, int from,
                                        int to, QIODevice& device) {
    const JpegScanLayout& layout = index.layout();
    const qint64 perRow = layout.mcusPerRow;
    if (row < 1 || rows.empty() || layout.restartInterval != 0) return {};
    const qint64 height = qint64(layout.height) - qint64(row - 1) * qint64(layout.mcuHeight);
    JpegSplice splice;
    splice.height = int(height);
    splice.shift = (row - 1) * layout.mcuHeight;
    splice.madeRows = layout.mcuHeight;
    splice.pieces = headerPieces(layout, height);

    // Each row's made MCUs are written when libjpeg comes to them; once here first, to know
    // that they can be.
    struct Lead {
        std::uint32_t bits = 0;  // the last bits of the file's data before them
        int count = 0;
    };
    const auto madeBytes = [&index](Lead lead, qint64 mcus, std::array<int, 4> from, JpegPoint to,
                                    uchar shared) {
        BitWriter out;
        out.put(lead.bits, lead.count);
        if (!putRun(out, index, mcus, from, to)) return QByteArray();
        if (to.bit > 0) out.finish(shared);
        return out.bytes();
    };
    Lead lead;
    std::array<int, 4> predictors{};
    qint64 made = perRow + from;  // the made row, and the first row's columns before the part
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const JpegPoint& start = rows[i].from;
        // The part's coded data: its first byte shared with the made bits, the bytes up to the
        // one its end is in, and that one's bits up to the end.
        char byte = 0, after = 0;
        qint64 resume = start.offset;
        if (start.bit > 0) {
            if (!device.seek(start.offset) || !device.getChar(&byte)) return {};
            resume = start.offset + 1;
            if (uchar(byte) == 0xFF) {
                if (!device.getChar(&after) || after != 0) return {};
                ++resume;
            }
        }
        if (madeBytes(lead, made, predictors, start, uchar(byte)).isEmpty()) return {};
        splice.pieces.push_back(
            {0, 0, {}, [=] { return madeBytes(lead, made, predictors, start, uchar(byte)); }});
        if (i + 1 == rows.size()) {  // the rest of the file: the decode ends in this row
            splice.pieces.push_back({resume, -1, {}, {}});
            return splice;
        }
        const JpegPoint& end = rows[i].to;
        if (end.offset < resume) return {};
        if (end.offset > resume) splice.pieces.push_back({resume, end.offset, {}, {}});
        lead = {};
        if (end.bit > 0) {
            if (!device.seek(end.offset) || !device.getChar(&byte)) return {};
            lead = {std::uint32_t(uchar(byte) >> (8 - end.bit)), end.bit};
        }
        predictors = end.predictors;
        made = perRow - to + from;
    }
    return {};
}

}  // namespace quorvane::pictures
