// APNG frames composed on one canvas, from files whose chunks are written here: each blend_op
// and dispose_op, a default image that is not a frame, the delays and the play count, a frame
// whose data is damaged, and a still PNG.
#include "pictures/formats/png/apng_animation.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>
#include <QtEndian>
#include <vector>

#include "pictures/animation/animation_letters.h"
#include "pictures/core/animation_decoder.h"
#include "support/test_pictures.h"

namespace quorvane::pictures {
namespace {

using testing::bigEndian;
using testing::pngChunk;

// The tables below fill this by position, so {2, "B.", 0, 1} is a frame at x 2, two pixels wide,
// not disposed of and blended over. The frame's width is the length of its string.
struct Frame {
    int x;
    const char* pixels;
    int dispose = 0;  // 0 none, 1 background, 2 previous
    int blend = 0;    // 0 source, 1 over
    int numerator = 1, denominator = 10;
};

// One row of RGBA pixels, filtered and compressed.
QByteArray rowData(const QByteArray& row) {
    // PNG puts a filter type before each row; zero means the bytes follow unfiltered.
    QByteArray raw(1, '\0');
    for (const char letter : row) {
        const QRgb colour = letterColour(letter);
        for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour)})
            raw += char(channel);
    }
    // An IDAT chunk holds a bare zlib stream, so the four length bytes that qCompress puts in
    // front must go.
    return qCompress(raw).mid(4);  // zlib's stream, after Qt's length
}

struct Apng {
    int width = 4;
    QList<Frame> frames;
    int plays = 0;
    const char* hiddenDefault = nullptr;  // a default image before the first frame
    bool damageSecond = false;
};

QByteArray apng(const Apng& a) {
    QByteArray png("\x89PNG\r\n\x1a\n");
    // The height is one row, which is all rowData writes. The length 5 is given because the
    // literal holds zero bytes and would otherwise end after the second byte.
    png += pngChunk("IHDR",
                    bigEndian(quint32(a.width)) + bigEndian(1) + QByteArray("\x08\x06\0\0\0", 5));
    // The frame count leaves out a hidden default image.
    png += pngChunk("acTL", bigEndian(quint32(a.frames.size())) + bigEndian(quint32(a.plays)));
    // An IDAT ahead of every fcTL is what keeps the default image out of the animation.
    if (a.hiddenDefault) png += pngChunk("IDAT", rowData(a.hiddenDefault));
    // fcTL and fdAT chunks share one run of numbers, while IDAT takes none: two frames without a
    // hidden default give fcTL 0, IDAT, fcTL 1, fdAT 2.
    quint32 sequence = 0;
    for (int i = 0; i < a.frames.size(); ++i) {
        const Frame& f = a.frames[i];
        const QByteArray row(f.pixels);
        png += pngChunk("fcTL", bigEndian(sequence++) + bigEndian(quint32(row.size())) +
                                    bigEndian(1) + bigEndian(quint32(f.x)) + bigEndian(0) +
                                    bigEndian(quint32(f.numerator), 2) +
                                    bigEndian(quint32(f.denominator), 2) + char(f.dispose) +
                                    char(f.blend));
        QByteArray data = rowData(row);
        // The length stays the same, but two bytes of 0x78 fail the check in the zlib header, so
        // the stream is bad from its start.
        if (i == 1 && a.damageSecond) data = QByteArray(data.size(), 'x');
        if (i == 0 && !a.hiddenDefault)
            png += pngChunk("IDAT", data);
        else
            png += pngChunk("fdAT", bigEndian(sequence++) + data);
    }
    return png + pngChunk("IEND", {});
}

// The caller owns the buffer and keeps it alive while the decoder is in use. The data is set first
// because an open QBuffer does not accept new data.
std::unique_ptr<AnimationDecoder> open(QBuffer& buffer, const QByteArray& bytes) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return apngAnimation(buffer);
}

TEST(ApngAnimation, ComposesEachBlendAndDisposal) {
    // A dot is a transparent pixel: drawn in place it erases what was there, blended over it
    // leaves it. In "cleared", BB makes BBRR, then its two pixels are emptied before WW is drawn,
    // giving ..WW; in "put back" they return to RR instead. The damaged file must still open, and
    // its intact third frame is not shown.
    const struct {
        const char* name;
        Apng file;
        QStringList shown;
    } cases[] = {
        {"in place", {4, {{0, "RRRR"}, {2, "B."}}}, {"RRRR", "RRB."}},
        {"over", {4, {{0, "RRRR"}, {2, "B.", 0, 1}}}, {"RRRR", "RRBR"}},
        {"cleared", {4, {{0, "RRRR"}, {0, "BB", 1}, {2, "WW"}}}, {"RRRR", "BBRR", "..WW"}},
        {"put back", {4, {{0, "RRRR"}, {0, "BB", 2}, {3, "W"}}}, {"RRRR", "BBRR", "RRRW"}},
        {"the first frame put back is cleared", {4, {{0, "RRRR", 2}, {0, "B"}}}, {"RRRR", "B..."}},
        {"a default image that is no frame",
         {4, {{0, "RRRR"}, {1, "W"}}, 0, "KKKK"},
         {"RRRR", "RWRR"}},
        {"a damaged frame ends on the last good one",
         {4, {{0, "RRRR"}, {0, "BBBB"}, {0, "WWWW"}}, 0, nullptr, true},
         {"RRRR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        EXPECT_EQ(lettersOfEveryFrame(*open(buffer, apng(c.file))), c.shown);
    }
}

TEST(ApngAnimation, ReadsTheDelaysAndThePlayCount) {
    for (const int plays : {0, 1, 3}) {
        // 3/10 s is 300 ms and 150/1000 s is 150 ms. A zero denominator counts as 100 in APNG,
        // which makes 1/0 only 10 ms, yet 20 is expected: so short a delay is lengthened.
        const Apng file{
            1, {{0, "R", 0, 0, 3, 10}, {0, "B", 0, 0, 1, 0}, {0, "W", 0, 0, 150, 1000}}, plays};
        QBuffer buffer;
        const auto animation = open(buffer, apng(file));
        std::vector<int> delays;
        while (animation->next()) delays.push_back(animation->delayMs());
        EXPECT_EQ(delays, (std::vector<int>{300, 20, 150}));
        EXPECT_EQ(animation->plays(), plays);
    }
}

// A PNG saved by Qt has no acTL chunk, so there is no animation to open; an exception of any type
// passes.
TEST(ApngAnimation, RefusesAStillPng) {
    QImage still(2, 2, QImage::Format_ARGB32);
    still.fill(Qt::red);
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    still.save(&written, "png");
    QBuffer buffer;
    EXPECT_ANY_THROW(open(buffer, written.data()));
}

}  // namespace
}  // namespace quorvane::pictures
