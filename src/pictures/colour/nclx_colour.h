#pragma once
// The colours a HEIF or AVIF picture names by code points (the nclx colour box: colour
// primaries and transfer characteristics as ITU-T H.273 numbers them), as an ICC profile. A
// picture that names its colours this way then goes through the same conversion to sRGB as one
// with an embedded profile.

#include <QByteArray>
#include <array>
#include <optional>

namespace quorvane::pictures {

// An ICC profile for pixels with these colour primaries and transfer characteristics, or an
// empty one where the pixels are shown as stored: sRGB itself, primaries left unspecified, and
// unknown numbers. The SDR video transfers (BT.709, BT.601, BT.2020) count as sRGB's curve, as
// a screen shows them. The HDR transfers PQ and HLG, which no display profile describes, give a
// profile that names them in a cicp tag (and PQ content's peak luminance `peak` in cd/m², where
// known, in its luminance tag), which toSrgb() tone maps.
QByteArray nclxProfile(int primaries, int transfer, double peak = 0);

// The chromaticities of the primaries a code names, as x and y of red, green and blue, all with
// the D65 white point; none for codes not known here.
std::optional<std::array<double, 6>> nclxPrimaries(int code);

// What a profile's cicp tag names where its transfer is PQ or HLG and its primaries are known:
// the profiles nclxProfile() makes for them and those other programs embed.
struct HdrColours {
    int primaries;
    int transfer;
    double peak;  // cd/m² from the luminance tag, 0 where it has none
};
std::optional<HdrColours> hdrColours(const QByteArray& icc);

}  // namespace quorvane::pictures
