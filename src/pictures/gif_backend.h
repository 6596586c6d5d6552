#pragma once
// GIF through giflib: the first frame, line by line into the downscaler, laid on the logical
// screen.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& gifBackend();

}  // namespace quorvane::pictures
