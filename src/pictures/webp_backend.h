#pragma once
// WebP through libwebp: decoded straight at the shown size by libwebp's own area-averaging
// scaler; the first frame of an animation.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& webpBackend();

}  // namespace quorvane::pictures
