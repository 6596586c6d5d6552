#pragma once
// Decodes the tiles a zoomed view still lacks, off the GUI thread, one request at a time, as one
// region of the picture at the tiles' scale from the decoding workers, cut into tiles. Each
// request replaces the one before: a replaced request that has not started decoding never does,
// and the result of one that had started is thrown away. Tiles come back on the GUI thread.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/picture.h"
#include "viewer/view/tile_cache.h"

namespace quorvane {

class TileLoader : public QObject {
    Q_OBJECT
public:
    using Tiles = std::vector<std::pair<TileKey, QImage>>;

    explicit TileLoader(std::function<void(Tiles)> ready, QObject* parent = nullptr);
    ~TileLoader() override;

    // The tiles (columns and rows of tile_grid) of the picture (its path and upright size) turned
    // `turns` quarters, at a level; decoded as one region and cut into tiles.
    void request(const Picture& upright, int turns, int level, QRect tiles);
    // Drops the request under way, if any.
    void cancel();

    // How many requests decoded, and how many were dropped before they started. For tests.
    int decoded() const { return state_->decoded; }
    int dropped() const { return state_->dropped; }

private:
    struct State {
        std::atomic<quint64> latest{0};
        std::atomic<int> decoded{0};
        std::atomic<int> dropped{0};
        std::shared_ptr<std::atomic<bool>> cancelled;  // the newest request's; GUI thread only
    };
    // Empty when cancelled or when the picture cannot be decoded.
    static Tiles decode(const Picture& upright, int turns, int level, QRect tiles,
                        const std::atomic<bool>& cancelled);

    std::function<void(Tiles)> ready_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    QThreadPool pool_;
};

}  // namespace quorvane
