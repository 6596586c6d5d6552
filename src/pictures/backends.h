#pragma once
// The backends, one per decoding library; backends() lists them in the order they are asked.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& pngBackend();
const Backend& bmpBackend();

}  // namespace quorvane::pictures
