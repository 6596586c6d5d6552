/*
 * Decodes blocks of tiles on one background thread and hands them to the ready callback through
 * the loader's event loop. Each request takes a new generation number; work holding an older one
 * is skipped before decoding or discarded on delivery. Queued work shares ownership of that number
 * and the counters with the loader.
 */
#include "viewer/tile_loader.h"

#include <QPointer>

#include "platform/errors.h"
#include "viewer/region_decode.h"
#include "viewer/tile_grid.h"
#include "viewer/turning.h"

namespace quorvane {

TileLoader::TileLoader(std::function<void(Tiles)> ready, QObject* parent)
    : QObject(parent), ready_(std::move(ready)) {
    pool_.setMaxThreadCount(1);  // one request at a time; the newest waits
}

TileLoader::~TileLoader() {
    cancel();
    pool_.clear();
    // A decode under way posts its result to this object, so it has to end before the object goes.
    pool_.waitForDone();
}

void TileLoader::request(const Picture& upright, int turns, int level, QRect tiles) {
    const quint64 generation = ++state_->latest;
    const Picture header{upright.path, upright.size, {}, {}};
    QPointer<TileLoader> self(this);
    pool_.start([self, state = state_, generation, header, turns, level, tiles] {
        if (state->latest != generation) {
            ++state->dropped;  // replaced while it waited
            return;
        }
        Tiles decodedTiles = decode(header, turns, level, tiles);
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

// Raising the number leaves no request matching: waiting ones drop out, and a running decode
// finishes undelivered.
void TileLoader::cancel() { ++state_->latest; }

TileLoader::Tiles TileLoader::decode(const Picture& header, int turns, int level, QRect tiles) {
    const QSize turned = turning::turnedSize(header.size, turns);
    const QRect first = tile_grid::tileRect(tiles.topLeft(), turned, level);
    // The two corner tiles span the whole block, so one decode serves all of it.
    const QRect area = first | tile_grid::tileRect(tiles.bottomRight(), turned, level);
    const QSize out = tile_grid::decodedSize(area, level);
    Picture picture = header;
    try {
        // The area is in turned coordinates but the decode works upright, so area and size are
        // converted here and the pixels turned afterwards.
        region_decode::decodeRegion(picture, turning::toUpright(area, header.size, turns),
                                    turning::turnedSize(out, turns));
    } catch (const VbError&) {
        return {};  // the view keeps showing what it has
    }
    const QImage pixels = turning::turnImage(picture.pixels, turns);
    const double scale = tile_grid::levelScale(level);
    Tiles result;
    for (int row = tiles.top(); row <= tiles.bottom(); ++row) {
        for (int column = tiles.left(); column <= tiles.right(); ++column) {
            const QRect rect = tile_grid::tileRect({column, row}, turned, level);
            // At a scale of 0.5, a tile 512 to the right of the area's left edge is cut from x =
            // 256.
            const QPoint from(int((rect.x() - area.x()) * scale),
                              int((rect.y() - area.y()) * scale));
            result.emplace_back(TileKey{header.path, turns, level, {column, row}},
                                pixels.copy(QRect(from, tile_grid::decodedSize(rect, level))));
        }
    }
    return result;
}

}  // namespace quorvane
