#pragma once
// A prefetch of up to two pictures: while one picture is on screen, the next ones (the
// slideshow's next entry, or a folder's neighbours on both sides) are decoded on worker threads
// at the size they will be shown, so the next step finds them ready.
// The prefetched pixels are used only while they still match: the same path, file size and
// modification time as when they were decoded, and the same shown and visible sizes. Anything else
// decodes as usual, so a changed list, a changed file or a broken one behaves exactly as without
// it. A prefetch replaced before its decode started never decodes, and one replaced while it
// decodes is cancelled; one of a path that the new prefetch names again goes on.

#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "pictures/picture_loader.h"

namespace quorvane::picture_cache {

// Starts decoding path in the background in the decoding workers, as
// worker_pool::decode(picture, shown, visible) would; shownFor turns the picture's own size into
// `shown` (called on the worker thread). Replaces an earlier prefetch; an empty path only drops it.
void prefetch(const QString& path, const std::function<QSize(QSize)>& shownFor, QSize visible);
// The same for up to two paths at once (empty ones are left out), the first decoded first.
void prefetch(const QStringList& paths, const std::function<QSize(QSize)>& shownFor, QSize visible);

// Gives picture the prefetched pixels when they match (waiting for a decode still under way),
// else decodes it with worker_pool::decode. Throws and cancels as that does.
bool decode(Picture& picture, QSize shown, QSize visible = {},
            const std::atomic<bool>* cancelled = nullptr);

// The paths decoding ahead now, or decoded ahead and not yet used, the first first.
QStringList pendingPaths();

// How many decode() calls were served from a prefetch since the program started.
int hits();

// Prefetching on or off (on at start); off drops what was prefetched. For measurements.
void setEnabled(bool enabled);

}  // namespace quorvane::picture_cache
