#pragma once
// The tiles a zoomed picture is decoded in. A level k decodes at 1 / 2^k of the picture's size
// (level 0 at 100 %, also for any zoom above it), in tiles of 256 x 256 decoded pixels, so a tile
// covers 256 * 2^k picture pixels and the tiles of one level meet without seams. A scalable
// picture also has the levels below 0, down to kMinLevel: level -k draws at 2^k times its size,
// a tile then covering 256 / 2^k picture pixels. Tiles are counted
// in columns and rows from the picture's top-left corner; the last ones may be cut short.

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace quorvane::tile_grid {

constexpr int kTileSize = 256;  // decoded pixels on a side
constexpr int kMaxLevel = 16;
constexpr int kMinLevel = -8;  // a tile of one picture pixel

// The level for showing at deviceScale device pixels per picture pixel: the smallest decode that
// is still at least that sharp, above 100 % only for a scalable picture.
int levelFor(double deviceScale, bool scalable = false);
double levelScale(int level);

// The tiles (columns and rows) that cover part of a picture of the given size.
QRect tilesCovering(QRectF part, QSize picture, int level);
// A tile's part of the picture, in picture pixels, and the size it decodes to.
QRect tileRect(QPoint tile, QSize picture, int level);
QSize decodedSize(QRect pictureRect, int level);

}  // namespace quorvane::tile_grid
