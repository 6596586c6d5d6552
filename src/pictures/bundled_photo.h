#pragma once
// Bundled photographs in image controls.

#include <QString>

#include "platform/controls.h"

namespace quorvane {

// Shows a bundled photograph stretched to the control, decoded at the control's device size.
// A photograph that cannot be read leaves the control empty.
void showStretchedPhoto(ImageControl* image, const QString& resource);

}  // namespace quorvane
