#pragma once
// A region of a picture decoded at a scale, for the tiles of a zoomed picture: the part
// `uprightRegion` of the upright picture delivered at `out` pixels (at most its own size: a zoom
// past 100 % shows the region's pixels enlarged). Callable from any thread; throws as
// worker_pool::decode does. Afterwards picture.pixels holds the region and picture.region says
// which it is.
//
// The workers decode only a top-left part of a picture at a scale, so this decodes the picture up
// to the region's far corner at that scale and cuts the region out of it.

#include <QRect>
#include <QSize>

#include "platform/picture.h"

namespace quorvane::region_decode {

void decodeRegion(Picture& picture, QRect uprightRegion, QSize out);

}  // namespace quorvane::region_decode
