/*
 * Walks a JPEG's marker segments from the first byte to the scan header and gathers the picture's
 * size, sampling, tables and data position. readScanLayout reads each segment whole into a
 * Segment, which answers for its own bounds. Frame, Huffman table and restart segments fill the
 * layout as they come, and the scan header is checked against them, so the frame and the tables it
 * uses must come first. Whatever does not fit ends the walk with no layout, not a partly filled
 * one.
 */
#include "pictures/formats/jpeg/jpeg_scan_layout.h"

#include <algorithm>

namespace quorvane::pictures {

namespace {

// Markers that stand alone, without a length: TEM, RST0..RST7, SOI.
bool standsAlone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// C4, C8 and CC lie inside the range but start no frame: C4 defines Huffman tables, C8 is reserved
// and CC sets up arithmetic coding.
bool isStartOfFrame(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A segment's bytes, read whole before they are looked at.
class Segment {
public:
    explicit Segment(QByteArray bytes) : bytes_(std::move(bytes)) {}
    int size() const { return int(bytes_.size()); }
    // Gives -1 past the end, which no real byte can be, so a short segment shows in the value;
    // `at` must not be negative.
    int byte(int at) const { return at < size() ? uchar(bytes_[at]) : -1; }
    int word(int at) const { return at + 1 < size() ? byte(at) << 8 | byte(at + 1) : -1; }

private:
    QByteArray bytes_;
};

struct FrameComponent {
    int id = 0, h = 1, v = 1;
};

// One segment can hold several tables back to back: a byte of class and id, 16 counts, then the
// symbols, so 12 symbols make 29 bytes. A later table of the same class and id replaces the
// earlier one. On false, tables already read stay in the arrays, so the caller must drop them.
bool readHuffmanTables(const Segment& s, std::array<HuffmanDefinition, 4>& dc,
                       std::array<HuffmanDefinition, 4>& ac, std::array<bool, 8>& defined) {
    int at = 0;
    while (at < s.size()) {
        const int kind = s.byte(at);
        const int id = kind & 15, tableClass = kind >> 4;
        if (id > 3 || tableClass > 1) return false;
        HuffmanDefinition definition;
        int total = 0;
        for (int i = 0; i < 16; ++i) {
            const int count = s.byte(at + 1 + i);
            if (count < 0) return false;
            definition.counts[std::size_t(i)] = std::uint8_t(count);
            total += count;
        }
        // Checked before the symbols are read, or a -1 from s.byte() would be stored as 255.
        if (total > 256 || at + 17 + total > s.size()) return false;
        for (int i = 0; i < total; ++i)
            definition.symbols.push_back(std::uint8_t(s.byte(at + 17 + i)));
        (tableClass == 0 ? dc : ac)[std::size_t(id)] = std::move(definition);
        // A kind byte of 0x11 is AC table 1 and sets entry 5.
        defined[std::size_t(tableClass) * 4 + std::size_t(id)] = true;
        at += 17 + total;
    }
    return true;
}

}  // namespace

std::optional<JpegScanLayout> readScanLayout(QIODevice& device) {
    if (!device.seek(0)) return {};
    char c = 0;
    const auto byte = [&] { return device.getChar(&c) ? int(uchar(c)) : -1; };
    if (byte() != 0xFF || byte() != 0xD8) return {};
    JpegScanLayout layout;
    std::vector<FrameComponent> frame;
    std::array<bool, 8> defined{};  // DC tables 0..3, then AC tables 0..3
    constexpr int kMaxSegments = 10000;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        int marker = byte();
        while (marker >= 0 && marker != 0xFF) marker = byte();
        while (marker == 0xFF) marker = byte();
        if (marker < 0 || marker == 0xD9) return {};
        if (standsAlone(marker)) continue;
        // The place of the length field. In a frame header two length bytes and one precision byte
        // come before the height, hence `at + 3` below.
        const qint64 at = device.pos();
        const int high = byte(), low = byte();
        const int length = high < 0 || low < 0 ? -1 : high << 8 | low;
        if (length < 2) return {};
        const Segment s(device.read(length - 2));
        if (s.size() != length - 2) return {};
        if (marker == 0xC0 || marker == 0xC1) {  // baseline or extended sequential, Huffman
            if (!frame.empty() || s.byte(0) != 8) return {};
            layout.height = s.word(1);
            layout.width = s.word(3);
            const int count = s.byte(5);
            // Fields missing from a short segment read as -1 and fail here, as a height of zero
            // does.
            if (layout.height < 1 || layout.width < 1 || count < 1 || count > 4 ||
                s.size() != 6 + 3 * count)
                return {};
            layout.heightAt = at + 3;
            for (int i = 0; i < count; ++i) {
                const int sampling = s.byte(7 + 3 * i);
                const FrameComponent fc{s.byte(6 + 3 * i), sampling >> 4, sampling & 15};
                if (fc.h < 1 || fc.h > 4 || fc.v < 1 || fc.v > 4) return {};
                frame.push_back(fc);
            }
        } else if (isStartOfFrame(marker)) {
            return {};  // progressive, lossless, hierarchical or arithmetic coding
        } else if (marker == 0xC4) {
            if (!readHuffmanTables(s, layout.dc, layout.ac, defined)) return {};
        } else if (marker == 0xDD) {
            if (s.size() != 2) return {};
            layout.restartInterval = s.word(0);
        } else if (marker == 0xDA) {
            const int count = s.byte(0);
            if (frame.empty() || count != int(frame.size()) || s.size() != 4 + 2 * count) return {};
            // Spectral selection 0..63 and no successive approximation: sequential.
            if (s.byte(1 + 2 * count) != 0 || s.byte(2 + 2 * count) != 63 ||
                s.byte(3 + 2 * count) != 0)
                return {};
            // With as many scan components as frame components and none seen twice, each frame
            // component is in the scan exactly once. Two frame components sharing an id fail too,
            // as the search finds the first one both times.
            std::vector<bool> seen(frame.size());
            for (int i = 0; i < count; ++i) {
                const int id = s.byte(1 + 2 * i), tables = s.byte(2 + 2 * i);
                const auto f = std::find_if(frame.begin(), frame.end(),
                                            [id](const FrameComponent& fc) { return fc.id == id; });
                if (f == frame.end() || seen[std::size_t(f - frame.begin())]) return {};
                seen[std::size_t(f - frame.begin())] = true;
                const JpegScanLayout::Component component{f->h, f->v, tables >> 4, tables & 15};
                // The ids can be up to 15, so their range must be tested before they index
                // `defined`.
                if (component.dcTable > 3 || component.acTable > 3 ||
                    !defined[std::size_t(component.dcTable)] ||
                    !defined[4 + std::size_t(component.acTable)])
                    return {};
                layout.components.push_back(component);
            }
            int hMax = 1, vMax = 1, blocks = 0;
            for (const FrameComponent& fc : frame) {
                hMax = std::max(hMax, fc.h);
                vMax = std::max(vMax, fc.v);
                blocks += fc.h * fc.v;
            }
            if (count == 1) {
                // One component is coded a block at a time; sampled more than once it would be
                // decoded in rows of several blocks, which the index does not follow.
                if (hMax != 1 || vMax != 1) return {};
            } else if (blocks > 10) {
                return {};  // libjpeg refuses more blocks in an MCU
            }
            layout.mcuWidth = 8 * hMax;
            layout.mcuHeight = 8 * vMax;
            // Rounded up, as a partly covered MCU is still coded: width 1000 with 16-pixel MCUs
            // gives 63.
            layout.mcusPerRow = (layout.width + layout.mcuWidth - 1) / layout.mcuWidth;
            layout.mcuRows = (layout.height + layout.mcuHeight - 1) / layout.mcuHeight;
            layout.dataStart = device.pos();
            return layout;
        }
    }
    return {};
}

}  // namespace quorvane::pictures
