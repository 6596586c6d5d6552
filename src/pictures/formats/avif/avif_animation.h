#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// An AVIF image sequence through libavif; the device (at its start) must outlive it. Throws
// VbError 481 for a file of one image.
std::unique_ptr<AnimationDecoder> avifAnimation(QIODevice& device);

}  // namespace quorvane::pictures
