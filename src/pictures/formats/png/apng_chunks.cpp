/*
 * Splits an APNG into frames, each rebuilt as a complete PNG stream that an ordinary PNG decoder
 * can read. The constructor gathers the chunks that the frames share and stops just after the
 * first frame control; each nextFrame() then collects that frame's compressed data up to the
 * following control, which it keeps in pending_ for the next call. The device is read strictly
 * forwards, so its position and pending_ have to stay in step, and nothing else may move the
 * device in between.
 */
#include "pictures/formats/png/apng_chunks.h"

#include <QtEndian>
#include <array>

#include "pictures/core/animation_decoder.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notAnApng() { raise(err::kInvalidPicture, "Invalid APNG"); }

// No chunk of a real file comes near this; a claimed length beyond it ends the file.
constexpr quint32 kMaxChunk = quint32(64) << 20;

// The caller makes sure that four bytes exist at `at`; nothing is checked here.
quint32 word(const QByteArray& data, int at) {
    return qFromBigEndian<quint32>(data.constData() + at);
}

// The CRC-32 that PNG chunks end with, one table step a byte. The table is built on the first
// call. The four bytes "IEND" give 0xAE426082.
quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND
// therefore takes 12 bytes: a zero length, the type and the checksum.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

}  // namespace

ApngChunks::ApngChunks(QIODevice& device) : device_(device) {
    if (device.read(8) != kSignature) notAnApng();
    bool animated = false;
    for (;;) {
        const std::optional<Chunk> chunk = readChunk();
        if (!chunk || chunk->type == "IEND") notAnApng();
        if (chunk->type == "IHDR" && chunk->data.size() == 13) {
            header_ = chunk->data;
            size_ = QSize(int(word(header_, 0)), int(word(header_, 4)));
        } else if (chunk->type == "PLTE" || chunk->type == "tRNS") {
            // Kept in file order and repeated in each frame's stream, since palette pixels cannot
            // be decoded without them.
            extras_ += pngChunk(chunk->type.constData(), chunk->data);
        } else if (chunk->type == "iCCP") {
            profile_ = pngChunk("iCCP", chunk->data);
        } else if (chunk->type == "acTL" && chunk->data.size() == 8) {
            animated = true;
            frames_ = int(std::min<quint32>(word(chunk->data, 0), 0x7FFFFFFF));
            plays_ = int(std::min<quint32>(word(chunk->data, 4), 0x7FFFFFFF));
        } else if (chunk->type == "IDAT" && !animated) {
            notAnApng();  // a still PNG
        } else if (chunk->type == "fcTL") {
            // A default image before the first control is not a frame: it was skipped.
            pending_ = frameControl(chunk->data);
            // frameControl() checks against size_, so a control that comes before IHDR fails too.
            if (!animated || header_.isEmpty() || !pending_) notAnApng();
            return;
        }
    }
}

// None stands for the end of the file, a chunk cut short or an excessive length; callers treat
// them alike.
std::optional<ApngChunks::Chunk> ApngChunks::readChunk() {
    const QByteArray head = device_.read(8);
    if (head.size() != 8) return std::nullopt;
    const quint32 length = word(head, 0);
    // Checked before the read, so that a false length cannot ask for gigabytes.
    if (length > kMaxChunk) return std::nullopt;
    Chunk chunk{head.mid(4), device_.read(qint64(length))};
    if (chunk.data.size() != qsizetype(length) || device_.read(4).size() != 4) return std::nullopt;
    return chunk;
}

std::optional<ApngFrame> ApngChunks::frameControl(const QByteArray& data) const {
    if (data.size() != 26) return std::nullopt;
    // Each field is checked against the canvas before any sum is formed: four words near 2^32
    // would overflow a rectangle's edges.
    const quint32 width = word(data, 4), height = word(data, 8);
    const quint32 x = word(data, 12), y = word(data, 16);
    // The position is tested first, so the subtractions cannot wrap: on a canvas 100 wide, x = 60
    // leaves at most 40 for the width. A canvas side of 2^31 or more has become a negative int,
    // which isEmpty() rejects.
    if (size_.isEmpty() || width == 0 || height == 0 || x >= quint32(size_.width()) ||
        y >= quint32(size_.height()) || width > quint32(size_.width()) - x ||
        height > quint32(size_.height()) - y)
        return std::nullopt;
    ApngFrame frame;
    frame.rect = QRect(int(x), int(y), int(width), int(height));
    const int numerator = qFromBigEndian<quint16>(data.constData() + 20);
    const int denominator = qFromBigEndian<quint16>(data.constData() + 22);
    // A zero denominator counts as 100: 1/0 gives 10 ms and 1/30 gives 33 ms, before bounding.
    frame.delayMs = animation::boundedDelayMs(qint64(numerator) * 1000 /
                                              (denominator == 0 ? 100 : denominator));
    // Values other than 1 and 2 count as Keep.
    frame.disposal = data[24] == 1   ? ApngDisposal::Background
                     : data[24] == 2 ? ApngDisposal::Previous
                                     : ApngDisposal::Keep;
    frame.blend = data[25] == 1;
    return frame;
}

// Only the width and height of the file's IHDR change; bit depth and colour type hold for all
// frames. The profile goes before the extras because iCCP must precede PLTE.
QByteArray ApngChunks::pngOf(const ApngFrame& frame, const QByteArray& compressed) const {
    QByteArray header = header_;
    qToBigEndian(quint32(frame.rect.width()), header.data());
    qToBigEndian(quint32(frame.rect.height()), header.data() + 4);
    return kSignature + pngChunk("IHDR", header) + profile_ + extras_ +
           pngChunk("IDAT", compressed) + pngChunk("IEND", {});
}

std::optional<ApngFrame> ApngChunks::nextFrame() {
    if (!pending_) return std::nullopt;
    ApngFrame frame = *pending_;
    // Cleared now, so that if the file ends before another control the next call returns none.
    pending_.reset();
    QByteArray compressed;
    for (;;) {
        const std::optional<Chunk> chunk = readChunk();
        // Data gathered before a break in the file still makes a frame; whether it decodes is left
        // to the decoder.
        if (!chunk || chunk->type == "IEND") break;
        if (chunk->type == "IDAT") {
            compressed += chunk->data;
        } else if (chunk->type == "fdAT" && chunk->data.size() >= 4) {
            compressed += chunk->data.mid(4);  // after its sequence number
        } else if (chunk->type == "fcTL") {
            // A malformed control leaves pending_ empty: the current frame is still returned, and
            // the animation ends after it.
            pending_ = frameControl(chunk->data);
            break;
        }
        // Bounds the sum of the chunks, as the limit in readChunk() holds for one at a time.
        if (compressed.size() > qsizetype(kMaxChunk)) return std::nullopt;
    }
    if (compressed.isEmpty()) return std::nullopt;
    frame.png = pngOf(frame, compressed);
    // Only the first frame returned carries the profile; later streams go without it.
    profile_.clear();
    return frame;
}

}  // namespace quorvane::pictures
