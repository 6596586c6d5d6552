#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// An APNG, each frame's data decoded through libspng; the device (at its start) must outlive it.
// Throws VbError 481 for a still PNG.
std::unique_ptr<AnimationDecoder> apngAnimation(QIODevice& device);

}  // namespace quorvane::pictures
