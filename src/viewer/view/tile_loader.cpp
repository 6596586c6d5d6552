/*
 * Decodes a block of tiles in one go on a background thread and hands them over as separate
 * images. A new request cancels the one before it, by a flag the decode can see and by a number
 * checked again at delivery. The ready callback runs through the loader's event loop, not on the
 * pool's thread. A failed or cancelled decode delivers nothing.
 */
#include "viewer/view/tile_loader.h"

#include <QPointer>

#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "viewer/view/tile_grid.h"
#include "viewer/view/turning.h"

namespace quorvane {

TileLoader::TileLoader(std::function<void(Tiles)> ready, QObject* parent)
    : QObject(parent), ready_(std::move(ready)) {
    pool_.setMaxThreadCount(1);  // one request at a time; the newest waits
}

// The running job is told to stop and queued ones are removed first, so the wait is only for the
// job under way.
TileLoader::~TileLoader() {
    cancel();
    pool_.clear();
    pool_.waitForDone();
}

void TileLoader::request(const Picture& upright, int turns, int level, QRect tiles) {
    cancel();
    // Read after cancel has raised it, so this number belongs to this request alone; any later
    // request or cancel makes it differ.
    const quint64 generation = state_->latest;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    state_->cancelled = cancelled;
    Picture header{upright.path, upright.size, {}, {}};
    header.scalable = upright.scalable;
    QPointer<TileLoader> self(this);
    pool_.start([self, state = state_, generation, cancelled, header, turns, level, tiles] {
        if (*cancelled) {
            ++state->dropped;  // replaced while it waited
            return;
        }
        Tiles decodedTiles = decode(header, turns, level, tiles, *cancelled);
        if (decodedTiles.empty()) {
            if (*cancelled) ++state->dropped;  // replaced while it waited for a worker
            return;
        }
        ++state->decoded;
        QMetaObject::invokeMethod(
            self.data(),
            [self, state, generation, decodedTiles = std::move(decodedTiles)]() mutable {
                // Replaced while it decoded: its tiles are no longer what the view asks for.
                if (self && state->latest == generation) self->ready_(std::move(decodedTiles));
            },
            Qt::QueuedConnection);
    });
}

void TileLoader::cancel() {
    // Raised even when the decode has finished, so that tiles already queued for delivery are
    // dropped too.
    ++state_->latest;
    if (state_->cancelled) *state_->cancelled = true;
}

TileLoader::Tiles TileLoader::decode(const Picture& header, int turns, int level, QRect tiles,
                                     const std::atomic<bool>& cancelled) {
    const QSize turned = turning::turnedSize(header.size, turns);
    // The union of the first and last tile's rectangles spans all tiles between them, cut at the
    // picture's edges.
    const QRect area = tile_grid::tileRect(tiles.topLeft(), turned, level) |
                       tile_grid::tileRect(tiles.bottomRight(), turned, level);
    const QSize out = tile_grid::decodedSize(area, level);
    Picture picture = header;
    try {
        // Tiles are counted in the turned picture but the file is decoded upright, so both the
        // area and the output size are turned back.
        if (!worker_pool::decodeRegion(picture, turning::toUpright(area, header.size, turns),
                                       turning::turnedSize(out, turns), &cancelled))
            return {};
    } catch (const VbError&) {
        return {};  // the view keeps showing what it has
    }
    // The pixels show picture.region, which a JPEG may have widened to whole blocks.
    const QImage pixels = turning::turnImage(picture.pixels, turns);
    // An empty region stands for the whole picture.
    const QRect shown = picture.region.isEmpty()
                            ? QRect(QPoint(), turned)
                            : turning::toTurned(picture.region, header.size, turns);
    // Measured from the pixels that came back, since the region may be wider than asked. If shown
    // starts at 1008 and is 1040 wide in 520 pixels, sx is 0.5, and a level 1 tile at 1024 starts
    // at pixel 8 and is 256 wide.
    const double sx = double(pixels.width()) / shown.width();
    const double sy = double(pixels.height()) / shown.height();
    Tiles result;
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const QRect rect = tile_grid::tileRect({column, row}, turned, level);
            const QRect part(qRound((rect.x() - shown.x()) * sx),
                             qRound((rect.y() - shown.y()) * sy), qRound(rect.width() * sx),
                             qRound(rect.height() * sy));
            // copy gives each tile its own pixels, so a cached tile does not keep the whole
            // decoded block in memory.
            result.emplace_back(TileKey{header.path, turns, level, {column, row}},
                                pixels.copy(part));
        }
    }
    return result;
}

}  // namespace quorvane
