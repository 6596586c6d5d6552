/*
 * Walks a JPEG's segments from the device's current position to the first scan header, noting
 * size, sampling factors and any colour profile, and works out from the frame how much memory its
 * coefficients take. The reader reports a device that runs out as -1, and a header cut short gives
 * no frame at all. A scan that comes before a frame header is refused too.
 */
#include "pictures/formats/jpeg/jpeg_frame.h"

#include <QByteArray>
#include <algorithm>

namespace quorvane {

namespace {

// Start-of-frame markers: SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
bool isStartOfFrame(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressive(int marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers that stand alone, without a length: TEM, RST0..RST7, SOI.
bool standsAlone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

qint64 roundUp(qint64 value, qint64 multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

class Reader {
public:
    explicit Reader(QIODevice& device) : device_(device) {}
    int byte() {
        char c;
        // The cast makes a 0xFF byte 255, so it cannot be mistaken for the -1 of the end.
        return device_.getChar(&c) ? uchar(c) : -1;
    }
    int word() {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : high << 8 | low;
    }
    bool skip(qint64 bytes) { return bytes >= 0 && device_.skip(bytes) == bytes; }

private:
    QIODevice& device_;
};

}  // namespace

qint64 JpegFrame::coefficientBytes() const {
    int hMax = 1, vMax = 1;
    for (const Component& c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    qint64 bytes = 0;
    for (const Component& c : components) {
        // Sampling is relative to the largest factor: at width 100 with hMax 2, a component with h
        // 2 has 215 / 16 = 13 blocks, rounded up below to 14, and one with h 1 has 7, so both fill
        // 7 MCUs.
        const qint64 blocksWide = (qint64(width) * c.h + 8 * hMax - 1) / (8 * hMax);
        const qint64 blocksHigh = (qint64(height) * c.v + 8 * vMax - 1) / (8 * vMax);
        bytes += roundUp(blocksWide, c.h) * roundUp(blocksHigh, c.v) * 64 * 2;
    }
    return bytes;
}

std::optional<JpegFrame> readJpegFrame(QIODevice& device) {
    Reader in(device);
    if (in.byte() != 0xFF || in.byte() != 0xD8) return {};
    std::optional<JpegFrame> frame;
    bool seenIcc = false;
    constexpr int kMaxSegments = 10000;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        // libjpeg skips stray bytes before a marker, and fill bytes of 0xFF.
        int marker = in.byte();
        while (marker >= 0 && marker != 0xFF) marker = in.byte();
        while (marker == 0xFF) marker = in.byte();
        if (marker < 0 || marker == 0xD9) return {};
        if (standsAlone(marker)) continue;
        const int length = in.word();
        // The length counts its own two bytes; the -1 of a failed read ends here as well.
        if (length < 2) return {};
        if (isStartOfFrame(marker)) {
            JpegFrame f;
            f.progressive = isProgressive(marker);
            in.byte();  // sample precision
            f.height = in.word();
            f.width = in.word();
            const int count = in.byte();
            // Two bytes of length, one of precision, four of size and one of count make 8, so
            // three components need a length of exactly 17.
            if (f.height < 0 || f.width < 0 || count < 1 || length != 8 + 3 * count) return {};
            for (int i = 0; i < count; ++i) {
                in.byte();  // component id
                const int sampling = in.byte();
                in.byte();  // quantisation table
                // The high four bits are h and the low four v: 0x21 gives 2 and 1.
                const JpegFrame::Component c{sampling >> 4, sampling & 15};
                if (sampling < 0 || c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return {};
                f.components.append(c);
            }
            frame = f;
        } else if (marker == 0xDA) {
            const int inScan = in.byte();
            if (!frame || inScan < 1) return {};
            // A sequential file of three components whose first scan holds one needs further
            // scans.
            frame->multiScan = frame->progressive || inScan < frame->components.size();
            frame->iccProfile = seenIcc;
            return frame;
        } else if (marker == 0xE2 && length >= 2 + 12) {
            // APP2: an embedded ICC profile is a run of these, each named "ICC_PROFILE".
            QByteArray name(12, '\0');
            for (char& c : name) c = char(in.byte());
            // The explicit 12 keeps the closing zero byte in the comparison.
            if (name == QByteArray("ICC_PROFILE\0", 12)) seenIcc = true;
            if (!in.skip(length - 2 - 12)) return {};
        } else if (!in.skip(length - 2)) {
            return {};
        }
    }
    return {};
}

}  // namespace quorvane
