#pragma once
// The backends, one per decoding library, each in formats/<format>/<format>_backend.cpp with its
// summary at the top; backends() (backends.cpp) lists them in the order they are asked. A new
// format is its folder, a line here and a line in that list.

#include "pictures/core/backend.h"

namespace quorvane::pictures {

const Backend& jpegBackend();
const Backend& pngBackend();
const Backend& bmpBackend();
const Backend& tiffBackend();
const Backend& webpBackend();
const Backend& gifBackend();
const Backend& avifBackend();
const Backend& heifBackend();
const Backend& jxlBackend();
const Backend& jp2Backend();
const Backend& svgBackend();
const Backend& rawBackend();
const Backend& qoiBackend();
const Backend& exrBackend();

}  // namespace quorvane::pictures
