#pragma once
// A region of a non-interlaced PNG decoded from the checkpoint nearest above it. The rows from
// the checkpoint to the region are inflated and unfiltered here; the region's rows go to libspng
// as a PNG of their own (the file's header chunks, an IHDR of the region's rows and columns, and
// those rows unfiltered in stored deflate blocks), so that libspng's conversion of the samples
// stays the one path to pixels. Checkpoints passed on the way are learned into the index.

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>

#include "pictures/formats/png/png_rows.h"

namespace quorvane::pictures {

// Decodes `clip` (stored pixels) of the PNG of size `stored` into `out` pixels, exactly as a
// decode from the top does. Nothing when the file is to be decoded from the top: interlaced,
// animated, unusual, damaged or cut short (the decode from the top then says what is there).
std::optional<QImage> decodeFromCheckpoint(QIODevice& device, QSize stored, QRect clip, QSize out,
                                           PngIndex& index);

}  // namespace quorvane::pictures
