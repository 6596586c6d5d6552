// Animated WebP frames composed on one canvas, from files whose chunks are written here around
// lossless frames from libwebp's encoder: blending over the canvas or not, disposal to the
// background, the durations and the loop count.
#include "pictures/formats/webp/webp_animation.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QList>
#include <vector>

#include "pictures/animation/animation_letters.h"
#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {
namespace {

struct Frame {
    int x;  // even, as WebP stores half of it
    const char* pixels;
    bool blend = true;
    bool dispose = false;
    int durationMs = 100;
};

void put(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
}

QByteArray chunk(const char* fourcc, const QByteArray& payload) {
    QByteArray bytes(fourcc, 4);
    put(bytes, quint32(payload.size()), 4);
    bytes += payload;
    if (payload.size() % 2) bytes += '\0';
    return bytes;
}

// The VP8L chunk of a lossless WebP of the letters.
QByteArray losslessChunk(const QByteArray& row) {
    std::vector<QRgb> pixels;
    for (const char letter : row) pixels.push_back(letterColour(letter));
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(pixels.data()),
                                               int(row.size()), 1, int(row.size()) * 4, &encoded);
    const QByteArray file(reinterpret_cast<const char*>(encoded), qsizetype(size));
    WebPFree(encoded);
    return file.mid(12);  // after RIFF, its size and WEBP
}

QByteArray webp(int width, const QList<Frame>& frames, int loops = 0) {
    QByteArray vp8x(1, char(0x12));  // animation and alpha
    put(vp8x, 0, 3);
    put(vp8x, quint32(width - 1), 3);
    put(vp8x, 0, 3);
    QByteArray anim;
    put(anim, 0, 4);  // background colour
    put(anim, quint32(loops), 2);
    QByteArray body = QByteArray("WEBP") + chunk("VP8X", vp8x) + chunk("ANIM", anim);
    for (const Frame& frame : frames) {
        const QByteArray row(frame.pixels);
        QByteArray anmf;
        for (const int value : {frame.x / 2, 0, int(row.size()) - 1, 0, frame.durationMs})
            put(anmf, quint32(value), 3);
        anmf += char((frame.blend ? 0 : 2) | (frame.dispose ? 1 : 0));
        body += chunk("ANMF", anmf + losslessChunk(row));
    }
    QByteArray file("RIFF");
    put(file, quint32(body.size()), 4);
    return file + body;
}

std::unique_ptr<AnimationDecoder> open(QBuffer& buffer, const QByteArray& bytes) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return webpAnimation(buffer);
}

TEST(WebpAnimation, ComposesEachBlendAndDisposal) {
    const struct {
        const char* name;
        QList<Frame> frames;
        QStringList shown;
    } cases[] = {
        {"blended over the canvas", {{0, "RRRR"}, {2, "B."}}, {"RRRR", "RRBR"}},
        {"not blended", {{0, "RRRR"}, {2, "B.", false}}, {"RRRR", "RRB."}},
        {"disposed to the background",
         {{0, "RRRR"}, {0, "BB", true, true}, {2, "WW"}},
         {"RRRR", "BBRR", "..WW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        EXPECT_EQ(lettersOfEveryFrame(*open(buffer, webp(4, c.frames))), c.shown);
    }
}

TEST(WebpAnimation, ReadsTheDurationsAndTheLoopCount) {
    for (const int loops : {0, 1, 3}) {
        QBuffer buffer;
        const auto animation = open(
            buffer, webp(2, {{0, "RR", true, false, 300}, {0, "BB", true, false, 600}}, loops));
        std::vector<int> delays;
        while (animation->next()) delays.push_back(animation->delayMs());
        EXPECT_EQ(delays, (std::vector<int>{300, 600}));
        EXPECT_EQ(animation->plays(), loops);
    }
}

TEST(WebpAnimation, RefusesWhatIsNoWebp) {
    QBuffer buffer;
    EXPECT_ANY_THROW(open(buffer, "RIFF\4\0\0\0WEBP"));
}

}  // namespace
}  // namespace quorvane::pictures
