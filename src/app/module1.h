#pragma once

#include "platform/app_context.h"

namespace quorvane {

// Program start: splash up, main window loaded behind it, 1.5 s more, splash down, main shown.
void Main(AppContext& ctx);

}  // namespace quorvane
