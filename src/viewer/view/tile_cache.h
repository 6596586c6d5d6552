#pragma once
// Decoded tiles of zoomed pictures, kept within a fixed memory budget: when a new tile passes it,
// the tiles used longest ago go first. Panning back over tiles still kept costs no decode. Room
// is made ahead for tiles being decoded, so that they count against the budget from the start.

#include <QImage>
#include <QPoint>
#include <QString>
#include <list>
#include <map>
#include <tuple>
#include <utility>

namespace quorvane {

struct TileKey {
    QString path;
    int turns = 0;
    int level = 0;
    QPoint tile;

    bool operator<(const TileKey& other) const {
        const auto fields = [](const TileKey& k) {
            return std::tuple(k.turns, k.level, k.tile.x(), k.tile.y());
        };
        if (path != other.path) return path < other.path;
        return fields(*this) < fields(other);
    }
    bool operator==(const TileKey&) const = default;
};

class TileCache {
public:
    explicit TileCache(qint64 budgetBytes) : budget_(budgetBytes) {}

    // The tile in the screen's colours (converted from the sRGB tile kept, on its first use after
    // it came or after the screen's profile changed), marked as just used; null when not kept.
    const QImage* find(const TileKey& key);
    bool contains(const TileKey& key) const { return index_.count(key) > 0; }
    // Keeps a tile (replacing one of the same key), dropping the oldest ones past the budget.
    void insert(const TileKey& key, QImage tile);
    // Drops the tiles used longest ago, but never the `keep` used last, until `bytes` more fit
    // within the budget: room for tiles on their way, which would otherwise come on top of a
    // full cache until they are inserted.
    void makeRoom(qint64 bytes, int keep);
    void clear();

    qint64 bytes() const { return bytes_; }
    qint64 budget() const { return budget_; }
    int count() const { return int(index_.size()); }

private:
    struct Tile {
        QImage pixels;        // as decoded, in sRGB; only these count against the budget
        QImage shown;         // in the screen's colours: the same pixels, shared, without a profile
        int generation = -1;  // of the screen's profile `shown` is for
    };
    using Entry = std::pair<TileKey, Tile>;
    void erase(std::list<Entry>::iterator it);

    qint64 budget_;
    qint64 bytes_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::map<TileKey, std::list<Entry>::iterator> index_;
};

}  // namespace quorvane
