#pragma once
// HEIC files whose primary image is a grid of HEVC tiles, the way phones store large photos.
// libheif's encoder writes no grids, so each tile is encoded by it in this process as a file of
// its own, and the tiles' coded data and decoder configuration are put together here into one
// file with a grid item.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace quorvane::testing {

struct HeifGrid {
    QSize tile{512, 512};
    // The output size the grid item claims (its descriptor and its ispe); the image's own size
    // when empty. Larger than the tiles cover makes a file that lies about its size.
    QSize claimed;
    // How many tiles the grid names, in row-major order; all of them when negative.
    int named = -1;
    int quality = 90;
    const char* preset = nullptr;  // x265's speed preset, e.g. "ultrafast"; its default if null
};

// `image` cut into tiles in rows and columns, the last column and row padded to a whole tile by
// repeating the picture's edge, each tile encoded as HEVC, and all of it written as a HEIC
// whose primary item is a grid of the tiles, cropped to the output size. Empty when a tile
// cannot be encoded or its file read back.
QByteArray heifGridBytes(const QImage& image, const HeifGrid& grid = {});

}  // namespace quorvane::testing
