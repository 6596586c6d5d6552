#pragma once
// The backends, one per decoding library, each in its <format>_backend.cpp with its summary at
// the top; backends() lists them in the order they are asked.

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

}  // namespace quorvane::pictures
