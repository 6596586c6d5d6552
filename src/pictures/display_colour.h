#pragma once
// The door to the screen's colours for the windows. Pictures are decoded into sRGB; a screen
// that names a profile of its own (platform/monitor_profile.h) shows them right only once they
// are converted from sRGB into it. The windows convert each image they are handed once, as it
// arrives or is first painted: the fitted picture, a tile of the full view, an animation frame,
// each at most about a screen's size.

#include <QByteArray>
#include <QImage>

namespace quorvane::display_colour {

// `image` (any format; RGB32 and ARGB32_Premultiplied are converted in place) from sRGB into the
// colours of the screen profile `icc`. An empty profile, and one that cannot be read or does not
// describe RGB pixels, give the image back as it is, bit for bit. The transform of the last
// profile is kept, so that converting the next image costs only its pixels.
QImage fromSrgb(QImage image, const QByteArray& icc);

}  // namespace quorvane::display_colour
