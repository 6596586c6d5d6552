#pragma once
// An APNG's chunks read one frame at a time: the frame control (`fcTL`) and its compressed data
// (the `IDAT` chunks for a first frame that is the default image, `fdAT` after it). Each frame's
// data is handed out as a PNG stream of its own, the header and palette of the file with the
// frame's size, so that a PNG decoder reads it as a picture. The first frame's stream also
// carries the file's colour profile (`iCCP`), for its decoder to read as it reads a still PNG's.

#include <QByteArray>
#include <QIODevice>
#include <QRect>
#include <cstdint>
#include <optional>

namespace quorvane::pictures {

// What to do with a frame's rectangle before the next frame is drawn.
enum class ApngDisposal { Keep, Background, Previous };

struct ApngFrame {
    QRect rect;
    int delayMs = 100;  // bounded
    ApngDisposal disposal = ApngDisposal::Keep;
    bool blend = false;  // drawn over the canvas, not in place of it
    QByteArray png;      // the frame as a PNG stream
};

class ApngChunks {
public:
    // Reads the chunks up to the first frame's control; throws VbError 481 when the device
    // holds no PNG, or a PNG without an animation control (`acTL`).
    explicit ApngChunks(QIODevice& device);

    QSize size() const { return size_; }
    int plays() const { return plays_; }
    // The number of frames the animation control claims.
    int frames() const { return frames_; }

    // The next frame; none after the last, or where the file ends or breaks.
    std::optional<ApngFrame> nextFrame();

private:
    struct Chunk {
        QByteArray type;
        QByteArray data;
    };
    std::optional<Chunk> readChunk();
    std::optional<ApngFrame> frameControl(const QByteArray& data) const;
    QByteArray pngOf(const ApngFrame& frame, const QByteArray& compressed) const;

    QIODevice& device_;
    QByteArray header_;   // IHDR's data
    QByteArray extras_;   // PLTE and tRNS, whole chunks
    QByteArray profile_;  // iCCP, the whole chunk, until the first frame has carried it
    QSize size_;
    int plays_ = 0;
    int frames_ = 0;
    std::optional<ApngFrame> pending_;  // a control read before its data
};

}  // namespace quorvane::pictures
