#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// The animation on the device (at its start), or null when it holds a still picture: one
// frame, a format that does not animate, or a file no format's decoder reads as frames. The
// format is the one the still picture's loader would pick. The device must outlive it.
std::unique_ptr<AnimationDecoder> openAnimation(QIODevice& device);

}  // namespace quorvane::pictures
