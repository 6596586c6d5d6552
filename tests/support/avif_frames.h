#pragma once
// AVIF files made by the tests through libavif: one frame is a still picture, several an image
// sequence.

#include <avif/avif.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <functional>

namespace quorvane::testing {

struct AvifOptions {
    // Lossless: the identity matrix on full-resolution chroma gives the RGB samples back. Else
    // lossy, with chroma at half the resolution and an alpha channel.
    bool lossless = true;
    int durationMs = 100;  // each frame's, unless durationsMs names it
    QList<int> durationsMs;
    // Sets what else each frame's image says (a colour profile, nclx colours) before encoding.
    std::function<void(avifImage*)> describe;
};

// The frames (all of one size) as an AVIF; EXPECTs that libavif took them.
QByteArray avifFrames(const QList<QImage>& frames, const AvifOptions& options = {});

}  // namespace quorvane::testing
