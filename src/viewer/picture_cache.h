#pragma once
// A one-picture prefetch for the slideshow: while one picture is on screen, the next one is
// decoded on a worker thread at the size it will be shown, so the next step finds it ready.
// The prefetched pixels are used only while they still match: the same path, file size and
// modification time as when they were decoded, and the same shown and visible sizes. Anything else
// decodes as usual, so a changed list, a changed file or a broken one behaves exactly as without
// it.

#include <QSize>
#include <QString>
#include <functional>

#include "pictures/picture_loader.h"

namespace quorvane::picture_cache {

// Starts decoding path in the background as picture_loader::decode(picture, shown, visible)
// would; shownFor turns the picture's own size into `shown` (called on the worker thread).
// Replaces an earlier prefetch; an empty path only drops it.
void prefetch(const QString& path, std::function<QSize(QSize)> shownFor, QSize visible);

// Gives picture the prefetched pixels when they match (waiting for a decode still under way),
// else decodes it with picture_loader::decode. Throws as that does.
void decode(Picture& picture, QSize shown, QSize visible = {});

// How many decode() calls were served from a prefetch since the program started.
int hits();

// Prefetching on or off (on at start); off drops what was prefetched. For measurements.
void setEnabled(bool enabled);

}  // namespace quorvane::picture_cache
