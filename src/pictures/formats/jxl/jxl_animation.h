#pragma once

#include <QIODevice>
#include <memory>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

// An animated JPEG XL through libjxl, its frames coalesced by libjxl; the device (at its start)
// must outlive it. Throws VbError 481 for a still picture.
std::unique_ptr<AnimationDecoder> jxlAnimation(QIODevice& device);

}  // namespace quorvane::pictures
