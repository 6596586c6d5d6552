#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// The GIF on the device (at its start) composed frame by frame; the device must outlive it.
// Throws VbError 481 when the device holds no GIF, or one whose screen is too large to compose.
std::unique_ptr<AnimationDecoder> gifAnimation(QIODevice& device);

}  // namespace quorvane::pictures
