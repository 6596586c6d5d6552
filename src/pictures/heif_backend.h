#pragma once
// HEIF pictures (HEIC, whose images are HEVC) and AVIF (AV1) through libheif.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& heifBackend();

}  // namespace quorvane::pictures
