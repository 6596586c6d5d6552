#pragma once
// JPEG XL pictures through libjxl.

#include "pictures/backend.h"

namespace quorvane::pictures {

const Backend& jxlBackend();

}  // namespace quorvane::pictures
