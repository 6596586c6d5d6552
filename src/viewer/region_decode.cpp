/*
 * Turns the region's scale into a size for the whole picture, decodes from the top left as far as
 * the region reaches, and crops.
 */
#include "viewer/region_decode.h"

#include <cmath>

#include "pictures/worker_pool.h"

namespace quorvane::region_decode {

void decodeRegion(Picture& picture, QRect uprightRegion, QSize out) {
    const QRect region = uprightRegion & QRect(QPoint(), picture.size);
    const QSize size = out.boundedTo(region.size());
    const double sx = double(size.width()) / region.width();
    const double sy = double(size.height()) / region.height();
    // A region 1000 wide at x = 2000, wanted 500 wide, gives sx = 0.5: a picture 4000 wide becomes
    // 2000, decoded up to 1500 and cut from 1000.
    const QSize whole(std::max(1, int(std::lround(picture.size.width() * sx))),
                      std::max(1, int(std::lround(picture.size.height() * sy))));
    const QSize farCorner(int(std::ceil((region.right() + 1) * sx)),
                          int(std::ceil((region.bottom() + 1) * sy)));
    worker_pool::decode(picture, whole, farCorner.boundedTo(whole));
    const QPoint from(int(std::lround(region.x() * sx)), int(std::lround(region.y() * sy)));
    picture.pixels = picture.pixels.copy(QRect(from, size));
    picture.region = region;
}

}  // namespace quorvane::region_decode
