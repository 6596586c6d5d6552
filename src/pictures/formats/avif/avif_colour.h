#pragma once
// The colours an AVIF picture's pixels are stored in, for the still picture and for each frame
// of an image sequence alike.

#include <avif/avif.h>

#include <QByteArray>

namespace quorvane::pictures {

// The profile embedded in the file, or else the one its nclx colour box names (empty for sRGB
// and what is shown as stored).
QByteArray avifProfile(const avifImage* image);

}  // namespace quorvane::pictures
