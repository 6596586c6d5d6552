#include "pictures/formats/jxl/jxl_colour.h"

#include <optional>

#include "pictures/colour/hdr_colour.h"
#include "pictures/colour/nclx_colour.h"

namespace quorvane::pictures {

namespace {

// The primaries' code point of an RGB encoding with D65 white, where it is one of the known.
std::optional<int> primariesCode(const JxlColorEncoding& encoding) {
    if (encoding.color_space != JXL_COLOR_SPACE_RGB || encoding.white_point != JXL_WHITE_POINT_D65)
        return std::nullopt;
    switch (encoding.primaries) {
        case JXL_PRIMARIES_SRGB:
            return 1;
        case JXL_PRIMARIES_2100:
            return 9;
        case JXL_PRIMARIES_P3:
            return 12;
        default:
            return std::nullopt;
    }
}

// A picture whose colour encoding has the PQ or HLG transfer is handed out in that encoding
// (lossy pictures are asked for it) and named by the HDR profile toSrgb() tone maps, with the
// picture's intensity target as PQ content's peak where it names one below PQ's whole range.
std::optional<QByteArray> hdrProfile(JxlDecoder* decoder, const JxlBasicInfo& info) {
    JxlColorEncoding original{};
    if (info.num_color_channels != 3 ||
        JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           &original) != JXL_DEC_SUCCESS ||
        !hdr::isHdrTransfer(int(original.transfer_function)))
        return std::nullopt;
    const std::optional<int> primaries = primariesCode(original);
    if (!primaries) return std::nullopt;
    if (!info.uses_original_profile &&
        JxlDecoderSetPreferredColorProfile(decoder, &original) != JXL_DEC_SUCCESS)
        return std::nullopt;
    const bool pq = original.transfer_function == JXL_TRANSFER_FUNCTION_PQ;
    const double peak = pq && info.intensity_target > 0 && info.intensity_target < 10000
                            ? info.intensity_target
                            : 0;
    return nclxProfile(*primaries, int(original.transfer_function), peak);
}

}  // namespace

QByteArray jxlDataProfile(JxlDecoder* decoder, const JxlBasicInfo& info) {
    if (std::optional<QByteArray> hdr = hdrProfile(decoder, info)) return *hdr;
    if (!info.uses_original_profile && info.num_color_channels == 3) {
        JxlColorEncoding srgb{};
        srgb.color_space = JXL_COLOR_SPACE_RGB;
        srgb.white_point = JXL_WHITE_POINT_D65;
        srgb.primaries = JXL_PRIMARIES_SRGB;
        srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
        srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
        if (JxlDecoderSetPreferredColorProfile(decoder, &srgb) == JXL_DEC_SUCCESS) return {};
    }
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
        JXL_DEC_SUCCESS)
        return {};
    QByteArray icc(qsizetype(size), '\0');
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t*>(icc.data()),
                                       size) != JXL_DEC_SUCCESS)
        return {};
    return icc;
}

}  // namespace quorvane::pictures
