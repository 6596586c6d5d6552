#pragma once
// HEIF pictures (HEIC, whose images are HEVC) through libheif. AVIF files go to the AVIF
// backend, which is asked first.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& heifBackend();

}  // namespace quorvane::pictures
