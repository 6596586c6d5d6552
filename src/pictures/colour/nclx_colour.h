#pragma once
// The colours a HEIF or AVIF picture names by code points (the nclx colour box: colour
// primaries and transfer characteristics as ITU-T H.273 numbers them), as an ICC profile. A
// picture that names its colours this way then goes through the same conversion to sRGB as one
// with an embedded profile.

#include <QByteArray>

namespace quorvane::pictures {

// An ICC profile for pixels with these colour primaries and transfer characteristics, or an
// empty one where the pixels are shown as stored: sRGB itself, primaries left unspecified, and
// what a display profile cannot describe (the HDR transfers PQ and HLG, unknown numbers). The
// SDR video transfers (BT.709, BT.601, BT.2020) count as sRGB's curve, as a screen shows them.
QByteArray nclxProfile(int primaries, int transfer);

}  // namespace quorvane::pictures
