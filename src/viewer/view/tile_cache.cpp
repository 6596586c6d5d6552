/*
 * Keeps tiles in a list ordered by last use, with a map from each key to its list entry. Both
 * change together, and the byte count follows the decoded pixels, so every removal of a single
 * tile goes through erase.
 */
#include "viewer/view/tile_cache.h"

#include "platform/monitor_profile.h"

namespace quorvane {

const QImage* TileCache::find(const TileKey& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splicing moves the entry without copying it and leaves the iterators in the map valid.
    order_.splice(order_.begin(), order_, found->second);
    Tile& tile = found->second->second;
    if (const int generation = monitor_profile::generation(); tile.generation != generation) {
        tile.shown = monitor_profile::forScreen(tile.pixels);
        tile.generation = generation;
    }
    return &tile.shown;
}

void TileCache::insert(const TileKey& key, QImage tile) {
    if (const auto found = index_.find(key); found != index_.end()) erase(found->second);
    bytes_ += tile.sizeInBytes();
    order_.emplace_front(key, Tile{std::move(tile), {}, -1});
    index_[key] = order_.begin();
    // The newest tile stays even alone past the budget: it is the one to be shown.
    while (bytes_ > budget_ && order_.size() > 1) erase(std::prev(order_.end()));
}

// Stops at `keep` tiles even if the room is still too small.
void TileCache::makeRoom(qint64 bytes, int keep) {
    while (bytes_ + bytes > budget_ && int(order_.size()) > keep) erase(std::prev(order_.end()));
}

void TileCache::clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

void TileCache::erase(std::list<Entry>::iterator it) {
    bytes_ -= it->second.pixels.sizeInBytes();
    // The key is read from the list entry, so the entry must go last.
    index_.erase(it->first);
    order_.erase(it);
}

}  // namespace quorvane
