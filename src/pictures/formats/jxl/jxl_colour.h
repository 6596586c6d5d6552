#pragma once
// The colours libjxl hands out a JPEG XL picture's pixels in, chosen when it reports the
// picture's colour encoding. The still picture and the frames of an animation choose alike, so
// every frame comes out in the colours of the first.

#include <jxl/decode.h>

#include <QByteArray>

namespace quorvane::pictures {

// Called at JXL_DEC_COLOR_ENCODING: the profile of the pixels libjxl will decode. Pictures
// stored in libjxl's own colour space (lossy ones) are asked for in sRGB and need no conversion
// (empty); the others keep their own profile. HDR pictures (PQ, HLG) come in their own
// encoding, named by the profile toSrgb() tone maps.
QByteArray jxlDataProfile(JxlDecoder* decoder, const JxlBasicInfo& info);

}  // namespace quorvane::pictures
