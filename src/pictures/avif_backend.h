#pragma once
// AVIF pictures (AV1 in a HEIF container) through libavif.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& avifBackend();

}  // namespace quorvane::pictures
