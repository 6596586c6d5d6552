#pragma once
// TIFF through libtiff: the first page, read band by band (a strip, or a row of tiles at a time)
// into the downscaler.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& tiffBackend();

}  // namespace quorvane::pictures
