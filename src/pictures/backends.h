#pragma once
// The backends, one per decoding library; backends() lists them in the order they are asked.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& pngBackend();
const Backend& bmpBackend();
const Backend& tiffBackend();  // the first page, by strips or by rows of tiles
const Backend&
webpBackend();  // at the shown size through libwebp's scaler; an animation's first frame
const Backend& gifBackend();  // the first frame, line by line, on its logical screen

}  // namespace quorvane::pictures
