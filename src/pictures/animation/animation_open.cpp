// Which files animate is each format's own word (Backend::animation): a GIF of more than one
// image, an APNG, a WebP, AVIF or JPEG XL of more than one frame. Everything else (a multi-page
// TIFF too) is a still picture. The format is recognised once, by the same backends and in the
// same order as the still picture's.

#include "pictures/animation/animation_open.h"

#include "pictures/core/backend.h"
#include "platform/errors.h"

namespace quorvane::pictures {

std::unique_ptr<AnimationDecoder> openAnimation(QIODevice& device) {
    try {
        if (const Backend* backend = backendFor(device)) return backend->animation(device);
    } catch (const VbError&) {
        return nullptr;
    }
    return nullptr;
}

}  // namespace quorvane::pictures
