/*
 * Keeps images in a list ordered by last use, with a hash from key to list position and a running
 * sum of bytes. The three must change together, which is why single entries leave through drop().
 */
#include "overview/thumbnail_budget.h"

namespace quorvane {

QString ThumbnailBudget::keyFor(const QString& path, int side) {
    // The side comes first and ends at the first colon, so a colon in the path cannot make two
    // keys alike.
    return QString::number(side) + QLatin1Char(':') + path;
}

const QImage* ThumbnailBudget::find(const QString& path, int side) {
    const auto found = byKey_.constFind(keyFor(path, side));
    if (found == byKey_.cend()) return nullptr;
    // splice() moves the node without copying it, so the iterators in byKey_ stay valid. The
    // pointer returned holds only until its entry is dropped.
    entries_.splice(entries_.begin(), entries_, *found);
    return &entries_.front().image;
}

void ThumbnailBudget::drop(std::list<Entry>::iterator entry) {
    used_ -= entry->image.sizeInBytes();
    byKey_.remove(entry->key);
    entries_.erase(entry);
}

void ThumbnailBudget::store(const QString& path, int side, QImage image) {
    const QString key = keyFor(path, side);
    // The old entry goes first, or its bytes would stay in used_.
    if (const auto old = byKey_.constFind(key); old != byKey_.cend()) drop(*old);
    used_ += image.sizeInBytes();
    entries_.push_front({key, std::move(image)});
    byKey_.insert(key, entries_.begin());
    // The newest stays even alone above the budget: it is on screen.
    while (used_ > budget_ && entries_.size() > 1) drop(std::prev(entries_.end()));
}

void ThumbnailBudget::clear() {
    entries_.clear();
    byKey_.clear();
    used_ = 0;
}

}  // namespace quorvane
