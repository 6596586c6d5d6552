#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// An animated WebP, composed by libwebp's animation decoder; the device (at its start) must
// outlive it. Throws VbError 481 for a WebP of one frame.
std::unique_ptr<AnimationDecoder> webpAnimation(QIODevice& device);

}  // namespace quorvane::pictures
