#pragma once
// How the picture windows reach the properties window ("Eigenschaften") without knowing its
// class: by its name in the window registry, with the name of the window whose picture it shows
// in its Tag.

#include <QString>

#include "platform/app_context.h"

namespace quorvane::properties_window {

inline constexpr const char* kName = "frmProperties";

// Alt+Enter in the picture window `opener` (its registry name, which has an image control
// "Image1"): opens the properties of the picture that window shows, or closes them when they
// show that window's picture already.
void toggle(AppContext& ctx, const QString& opener);

}  // namespace quorvane::properties_window
