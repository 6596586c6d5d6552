/*
 * Keeps the listing of one folder in a shared future and answers steps and positions from it.
 * prepare() fills the future on a pool thread; step() waits for it and, if the folder changed,
 * reads again on the calling thread, while peek() and position() answer only from a finished read.
 * Steps end in stepIn(), which follows the order set for the folder or else searches the natural
 * one. The pool task works on copies, but the members have no lock, so calls must not overlap.
 */
#include "viewer/browse/folder_navigator.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/file_names.h"

namespace quorvane {

namespace {

// A change within this long before the folder was read may share its modification time with
// the state that was read (file systems stamp times at a clock tick's resolution).
constexpr qint64 kRacyNanoseconds = 2'000'000'000;

bool folderModified(const QString& folder, timespec& modified) {
    struct stat info {};
    if (stat(file_names::toLocalBytes(folder).constData(), &info) != 0) return false;
    modified = info.st_mtim;
    return true;
}

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FolderNavigator::FolderNavigator(const QStringList& masks) : filter_(masks) {}

FolderNavigator::Read FolderNavigator::readFolder(const QString& folder,
                                                  const folder_listing::NameFilter& filter) {
    Read read;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The time is taken before the listing: a change during the reading then leaves the folder
    // with a newer time than the one kept, and changedSince() notices it.
    const bool stamped = folderModified(folder, read.modified);
    read.listing = folder_listing::list(folder, filter);
    // A folder modified at 10.0 s and read at 11.5 s is racy, so each step reads it again until a
    // reading starts at least 2 s after the change. A modification time in the future counts as
    // racy too.
    read.racy = !stamped || nanoseconds(now) - nanoseconds(read.modified) < kRacyNanoseconds;
    return read;
}

void FolderNavigator::prepare(const QString& path) {
    if (path.isEmpty()) return;
    const QString folder = QFileInfo(path).absolutePath();
    // A reading under way for the same folder is kept, not started twice; whether it is out of
    // date is left to step().
    if (folder == folder_ && read_.valid()) return;
    folder_ = folder;
    // The task shares ownership of the promise and captures no member, so it can finish even after
    // read_ has moved on to another folder.
    auto promise = std::make_shared<std::promise<Read>>();
    read_ = promise->get_future().share();
    QThreadPool::globalInstance()->start(
        [promise, folder, filter = filter_] { promise->set_value(readFolder(folder, filter)); });
}

bool FolderNavigator::changedSince(const Read& read) const {
    timespec modified{};
    // A folder that can no longer be examined counts as changed; the new reading then comes out
    // empty and the step goes nowhere.
    if (read.racy || !folderModified(folder_, modified)) return true;
    return modified.tv_sec != read.modified.tv_sec || modified.tv_nsec != read.modified.tv_nsec;
}

QString FolderNavigator::step(const QString& from, FolderStep step) {
    if (from.isEmpty()) return {};
    prepare(from);
    if (changedSince(read_.get())) {
        // A promise fulfilled at once puts the new reading into the same kind of future, so later
        // peeks find it ready.
        std::promise<Read> fresh;
        fresh.set_value(readFolder(folder_, filter_));
        read_ = fresh.get_future().share();
    }
    return stepIn(read_.get(), from, step);
}

QString FolderNavigator::peek(const QString& from, FolderStep step) const {
    if (!isRead(from)) return {};
    return stepIn(read_.get(), from, step);
}

bool FolderNavigator::isRead(const QString& path) const {
    // valid() comes first because waiting on a future without a state is undefined; the zero
    // timeout only polls.
    return !path.isEmpty() && read_.valid() &&
           read_.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
           QFileInfo(path).absolutePath() == folder_;
}

void FolderNavigator::setOrder(const QString& folder, const QStringList& names) {
    // absolutePath() drops the last component, so the added "/." makes it return the folder
    // itself, not its parent.
    orderFolder_ = QFileInfo(folder + QLatin1String("/.")).absolutePath();
    orderNames_ = names;
    // Forces ordered() to merge again, since the listing may be the same while the order is new.
    orderedFor_ = nullptr;
}

const QStringList* FolderNavigator::ordered(const Read& read, const QString& name,
                                            qsizetype& at) const {
    const QStringList& names = read.listing.names;
    if (orderNames_.isEmpty() || names.isEmpty() ||
        QFileInfo(read.listing.folder + QLatin1String("/.")).absolutePath() != orderFolder_)
        return nullptr;
    if (orderedFor_ != names.constData() || ordered_.size() != names.size()) {
        // Set names that are not listed or come twice are dropped, and the remaining listed names
        // follow. The order c, x, a, c over the listing a, b, c gives c, a, b, so the count stays
        // that of the listing.
        const QSet<QString> listed(names.begin(), names.end());
        ordered_.clear();
        orderedAt_.clear();
        for (const QString& n : orderNames_)
            if (listed.contains(n) && !orderedAt_.contains(n)) {
                orderedAt_.insert(n, ordered_.size());
                ordered_ << n;
            }
        for (const QString& n : names)
            if (!orderedAt_.contains(n)) {
                orderedAt_.insert(n, ordered_.size());
                ordered_ << n;
            }
        orderedFor_ = names.constData();
    }
    const auto found = orderedAt_.constFind(name);
    // For an unlisted name the callers fall back to the natural order, where it still has a place.
    if (found == orderedAt_.cend()) return nullptr;
    at = *found;
    return &ordered_;
}

std::optional<FolderPosition> FolderNavigator::position(const QString& path) const {
    if (!isRead(path)) return std::nullopt;
    const QStringList& names = read_.get().listing.names;
    const QString name = QFileInfo(path).fileName();
    qsizetype at = 0;
    if (ordered(read_.get(), name, at)) return FolderPosition{at + 1, names.size()};
    const auto less = [this](const QString& a, const QString& b) { return order_.less(a, b); };
    // The search needs names sorted as order_.less() compares them. It finds where the name would
    // stand, so equality must be checked afterwards.
    const auto place = std::lower_bound(names.begin(), names.end(), name, less);
    if (place == names.end() || *place != name) return std::nullopt;
    return FolderPosition{place - names.begin() + 1, names.size()};
}

QString FolderNavigator::stepIn(const Read& read, const QString& from, FolderStep step) const {
    if (read.listing.names.isEmpty()) return {};
    const QString name = QFileInfo(from).fileName();
    qsizetype at = 0;
    bool listed = false;
    const QStringList* inOrder = ordered(read, name, at);
    if (inOrder) {
        listed = true;
    } else {
        const QStringList& natural = read.listing.names;
        const auto less = [this](const QString& a, const QString& b) { return order_.less(a, b); };
        const auto place = std::lower_bound(natural.begin(), natural.end(), name, less);
        at = place - natural.begin();
        listed = place != natural.end() && *place == name;
    }
    const QStringList& names = inOrder ? *inOrder : read.listing.names;
    qsizetype to = -1;
    switch (step) {
        case FolderStep::Next:
            // An unlisted name's place already holds its successor. With b gone from a, b, c, the
            // place of b is 1 in a, c: Next goes to 1 (c), Previous to 0 (a).
            to = listed ? at + 1 : at;
            break;
        case FolderStep::Previous:
            to = at - 1;
            break;
        case FolderStep::First:
            // Already being at the end asked for gives -1, so the step is refused rather than
            // showing the same picture again.
            to = (listed && at == 0) ? -1 : 0;
            break;
        case FolderStep::Last:
            to = (listed && at == names.size() - 1) ? -1 : names.size() - 1;
            break;
    }
    // Catches both ends: Previous from 0 gives -1, Next from the last name gives size().
    if (to < 0 || to >= names.size()) return {};
    const QString& folder = read.listing.folder;
    // The root folder already ends in a slash and must not get a second one.
    return folder.endsWith(QLatin1Char('/')) ? folder + names[to]
                                             : folder + QLatin1Char('/') + names[to];
}

}  // namespace quorvane
