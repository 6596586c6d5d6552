#pragma once

#include "platform/app_context.h"

namespace quorvane {

// Registers the program's windows by name with ctx.windows.
void registerWindows(AppContext& ctx);

}  // namespace quorvane
