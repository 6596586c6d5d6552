// GIF frames composed on one canvas, from GIFs written here byte by byte on a screen one row
// high: each disposal (keep, background, previous), transparent pixels, images without a graphic
// control of their own, the loop extension, a frame cut short, and a header of 100,000 frames.
#include "pictures/formats/gif/gif_animation.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "pictures/animation/animation_clock.h"
#include "pictures/animation/animation_letters.h"
#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {
namespace {

struct Frame {
    int x;
    const char* pixels;  // one row of letters
    int disposal = 1;    // 1 keep, 2 background, 3 previous
    int hundredths = 10;
    bool control = true;  // a graphic control precedes it (with transparent index 4)
};

void putWord(QByteArray& bytes, int value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// LZW data that needs no table: a clear code before every second index, four bits a code.
QByteArray lzwData(const QByteArray& indices) {
    QByteArray bytes;
    quint32 buffer = 0;
    int filled = 0;
    auto put = [&](int code) {
        buffer |= quint32(code) << filled;
        for (filled += 4; filled >= 8; filled -= 8, buffer >>= 8) bytes += char(buffer & 0xFF);
    };
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) put(8);
        put(indices[i]);
    }
    put(9);
    if (filled > 0) bytes += char(buffer & 0xFF);
    return QByteArray(1, char(3)) + char(bytes.size()) + bytes + '\0';
}

// A GIF89a of frames on a screen `width` pixels wide and one high, with a loop extension
// repeating it `repeats` times unless none.
QByteArray gif(int width, const QList<Frame>& frames, std::optional<int> repeats = std::nullopt) {
    QByteArray bytes("GIF89a");
    putWord(bytes, width);
    putWord(bytes, 1);
    bytes += QByteArray("\x82\0\0", 3);  // a global table of 8 colours
    for (const QRgb colour : kLetterColours)
        for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour)})
            bytes += char(channel);
    bytes += QByteArray(9, '\0');
    if (repeats) {
        bytes += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        putWord(bytes, *repeats);
        bytes += '\0';
    }
    for (const Frame& frame : frames) {
        if (frame.control) {
            bytes += QByteArray("\x21\xF9\x04", 3) + char((frame.disposal << 2) | 1);
            putWord(bytes, frame.hundredths);
            bytes += QByteArray("\x04\0", 2);  // transparent index 4
        }
        bytes += ',';
        const QByteArray row(frame.pixels);
        for (const int value : {frame.x, 0, int(row.size()), 1}) putWord(bytes, value);
        bytes += '\0';
        QByteArray indices;
        for (const char letter : row) indices += char(std::string_view(kLetters).find(letter));
        bytes += lzwData(indices);
    }
    return bytes + ';';
}

// Every frame's canvas, as letters.
QStringList play(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return lettersOfEveryFrame(*gifAnimation(buffer));
}

TEST(GifAnimation, ComposesEachDisposalAndTransparency) {
    const struct {
        const char* name;
        QList<Frame> frames;
        QStringList shown;
    } cases[] = {
        {"kept, transparent pixels show what is under them",
         {{0, "RRRR"}, {1, "BB"}, {2, "W."}},
         {"RRRR", "RBBR", "RBWR"}},
        {"cleared to the background",
         {{0, "RRRR"}, {1, "BB", 2}, {3, "W"}},
         {"RRRR", "RBBR", "R..W"}},
        {"put back as before", {{0, "RRRR"}, {1, "BB", 3}, {3, "W"}}, {"RRRR", "RBBR", "RRRW"}},
        {"the first frame put back leaves the empty screen",
         {{1, "BB", 3}, {0, "W"}},
         {".BB.", "W..."}},
        {"put back twice in a row",
         {{0, "KKKK"}, {0, "RR", 3}, {2, "BB", 3}, {1, "W"}},
         {"KKKK", "RRKK", "KKBB", "KWKK"}},
        {"a frame beyond the screen is cut to it", {{0, "RRRR"}, {2, "BBBB"}}, {"RRRR", "RRBB"}},
        {"an image without a graphic control is drawn into the next image's frame",
         {{0, "KKKK", 1, 10, false}, {1, "RR"}, {2, "B", 1, 10, false}, {3, "W", 3}, {0, "R"}},
         {"KRRK", "KRBW", "RRBK"}},
        {"images without any graphic control are frames of their own",
         {{0, "KKKK", 1, 10, false}, {1, "RR", 1, 10, false}, {3, "W", 1, 10, false}},
         {"KKKK", "KRRK", "KRRW"}},
        {"an image without a graphic control before one without is shown alone",
         {{0, "KKKK", 1, 10, false}, {1, "RR", 1, 10, false}, {3, "W"}},
         {"KKKK", "KRRW"}},
        {"the last image without a graphic control is shown alone",
         {{0, "KKKK"}, {1, "RR", 1, 10, false}},
         {"KKKK", "KRRK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(gif(4, c.frames)), c.shown);
    }
}

TEST(GifAnimation, ReadsTheDelaysAndTheLoopCount) {
    const QList<Frame> frames = {{0, "R", 1, 30}, {0, "B", 1, 0}, {0, "W", 1, 1}};
    const struct {
        std::optional<int> repeats;
        int plays;
    } cases[] = {{std::nullopt, 0}, {0, 0}, {1, 2}, {4, 5}};
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(gif(1, frames, c.repeats));
        buffer.open(QIODevice::ReadOnly);
        const auto animation = gifAnimation(buffer);
        std::vector<int> delays;
        while (animation->next()) delays.push_back(animation->delayMs());
        EXPECT_EQ(delays, (std::vector<int>{300, 100, 100}));
        EXPECT_EQ(animation->plays(), c.plays);
    }
}

TEST(GifAnimation, AFrameCutShortEndsOnTheLastGoodFrame) {
    QByteArray bytes = gif(4, {{0, "RRRR"}, {0, "BBBB"}, {0, "WWWW"}});
    const QByteArray whole = gif(4, {{0, "RRRR"}, {0, "BBBB"}});
    bytes.truncate(whole.size() + 18);  // the third frame's descriptor and no data
    EXPECT_EQ(play(bytes), (QStringList{"RRRR", "BBBB"}));
}

TEST(GifAnimation, AHeaderOfAHundredThousandFramesPlaysABoundedNumber) {
    QList<Frame> frames(100000, Frame{0, "R", 1, 0});
    EXPECT_EQ(play(gif(1, frames)).size(), animation::kMaxFrames);
}

TEST(GifAnimation, RefusesWhatIsNoGif) {
    QBuffer buffer;
    buffer.setData(QByteArray("GIF90a........"));
    buffer.open(QIODevice::ReadOnly);
    EXPECT_ANY_THROW(gifAnimation(buffer));
}

}  // namespace
}  // namespace quorvane::pictures
