#include "pictures/animation/animation_batch.h"

#include <algorithm>
#include <cstring>

#include "pictures/animation/animation_clock.h"
#include "pictures/animation/animation_frames.h"
#include "pictures/colour/colour.h"

namespace quorvane::pictures {

namespace {

// The head of a packed batch; the delays and the frames' pixels follow.
struct PackedHead {
    std::int32_t first, count, plays, endsAnimation;
};

// The budget of the batch from the first frame, frames of `frameBytes` each. A budget for more
// than a few frames is one for all of them, to be kept; when the file tells there are more than
// fit, it holds a few, as later batches do, rather than frames composed only to be dropped.
qint64 firstBudget(AnimationDecoder& decoder, qint64 frameBytes, qint64 budgetBytes) {
    const qint64 fewBytes = frameBytes * kFramesAhead;
    if (budgetBytes <= fewBytes) return budgetBytes;
    const int fitting = int(std::min<qint64>(budgetBytes / frameBytes, animation::kMaxFrames));
    return decoder.frameCount(fitting) > fitting ? fewBytes : budgetBytes;
}

}  // namespace

AnimationBatch nextFrames(AnimationDecoder& decoder, int first, QSize shown, qint64 budgetBytes,
                          QRect region) {
    AnimationBatch batch;
    batch.first = first;
    batch.plays = decoder.plays();
    qint64 used = 0;
    while (batch.frames.empty() ||
           used * qint64(batch.frames.size() + 1) <= budgetBytes * qint64(batch.frames.size())) {
        if (!decoder.next()) {
            batch.endsAnimation = true;
            break;
        }
        // Never larger than the part shown: a part shown larger is shown at its own size.
        const QImage& canvas = decoder.canvas();
        QRect part = region & canvas.rect();
        if (part.isEmpty()) part = canvas.rect();
        const QSize out = shown.isValid() ? shown.boundedTo(part.size()) : part.size();
        // Converted to sRGB at the shown size, as the still picture of the first frame is.
        batch.frames.push_back(
            toSrgb(frameAtSize(canvas, part, out.expandedTo({1, 1})), decoder.iccProfile()));
        batch.delaysMs.push_back(decoder.delayMs());
        used += batch.frames.back().sizeInBytes();
        if (first == 0 && batch.frames.size() == 1)
            budgetBytes = firstBudget(decoder, batch.frames.front().sizeInBytes(), budgetBytes);
    }
    return batch;
}

QByteArray pack(const AnimationBatch& batch) {
    const PackedHead head{batch.first, std::int32_t(batch.frames.size()), batch.plays,
                          batch.endsAnimation ? 1 : 0};
    // Made at its whole size first: grown row by row, it was copied over and over.
    qsizetype size = qsizetype(sizeof head) + qsizetype(batch.delaysMs.size() * sizeof(int));
    for (const QImage& frame : batch.frames) size += qsizetype(frame.width()) * frame.height() * 4;
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(batch.delaysMs.data()),
                 qsizetype(batch.delaysMs.size()) * qsizetype(sizeof(int)));
    for (const QImage& frame : batch.frames)
        for (int y = 0; y < frame.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(frame.constScanLine(y)), frame.width() * 4);
    return bytes;
}

AnimationBatch unpack(const QByteArray& bytes, QSize frameSize) {
    PackedHead head{};
    if (bytes.size() < qsizetype(sizeof head) || frameSize.isEmpty()) return {};
    std::memcpy(&head, bytes.constData(), sizeof head);
    const qint64 frameBytes = qint64(frameSize.width()) * frameSize.height() * 4;
    if (head.count < 0 || head.count > 1 << 20 ||
        bytes.size() != qint64(sizeof head) + head.count * (qint64(sizeof(int)) + frameBytes))
        return {};
    AnimationBatch batch;
    batch.first = head.first;
    batch.plays = head.plays;
    batch.endsAnimation = head.endsAnimation != 0;
    const char* at = bytes.constData() + sizeof head;
    batch.delaysMs.resize(size_t(head.count));
    // An empty batch has no delays to copy (and data() of an empty vector may be null).
    if (head.count > 0) std::memcpy(batch.delaysMs.data(), at, size_t(head.count) * sizeof(int));
    at += size_t(head.count) * sizeof(int);
    for (int i = 0; i < head.count; ++i, at += frameBytes) {
        QImage frame(frameSize, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.scanLine(y), at + qint64(y) * frameSize.width() * 4,
                        size_t(frameSize.width()) * 4);
        batch.frames.push_back(frame);
    }
    return batch;
}

}  // namespace quorvane::pictures
