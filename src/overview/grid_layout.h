#pragma once
// The overview's grid: the thumbnail side (96 to 512 device-independent pixels, in steps), the
// cell a thumbnail and its name take, and the size a picture is decoded at to fill its square.

#include <QSize>

namespace quorvane::grid_layout {

constexpr int kMinSide = 96;
constexpr int kMaxSide = 512;
constexpr int kStartSide = 160;
constexpr int kSideStep = 32;

// The side `notches` steps larger (negative: smaller), held within kMinSide and kMaxSide.
int steppedSide(int side, int notches);

// A cell: the square of the thumbnail with a margin, and the name's line under it.
QSize cellSize(int side, int lineHeight);

// Columns of cells of cellWidth across a viewport of `width`: at least one.
int columns(int width, int cellWidth);

// The pixels a picture of pictureSize is decoded at to show in a square of `side` logical
// pixels at devicePixelRatio: fitted into the square with its aspect kept, never enlarged,
// at least one pixel a side. Empty for an empty picture.
QSize thumbnailSize(QSize pictureSize, int side, qreal devicePixelRatio);

}  // namespace quorvane::grid_layout
