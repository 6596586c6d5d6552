#pragma once
// The picture fit rule: a picture is measured in a hidden picture box and shown in an image
// control fitted into a box of BW x BH twips, hanging from the control's top-left corner.

#include <QSize>
#include <QString>

#include "platform/controls.h"
#include "platform/errors.h"

namespace quorvane {

// The image control's new size in logical pixels, from the picture box's outer size: a picture
// relatively taller than the box is fitted to its height, any other to its width, so its
// proportions never depend on what was shown before. Each size set on a control snaps to whole
// pixels, and the next step reads it back, as controls do.
QSize fitImageSize(QSize boxOuter, double BW, double BH);

// Loads path, measures it with P and shows it in I. Throws VbError 53 or 481 on a file that
// is missing or not a picture; then neither control has changed. Decodes once, at the size
// shown in device pixels; the control sizes are those the picture's full size gives. While it
// decodes the windows go on painting and input waits (BusyScope); Esc, half a second into the
// decode, abandons it as 481, the picture not shown.
// `turns` quarter turns clockwise show the picture turned, for viewing only: it is measured and
// fitted at its turned size.
// Whether error is FitPicture's for a decode that Esc abandoned (or a newer step gave up), rather
// than for a file that cannot be shown.
bool isAbandoned(const VbError& error);

void FitPicture(const QString& path, PictureBox& P, ImageControl& I, double BW, double BH,
                int turns = 0);

}  // namespace quorvane
