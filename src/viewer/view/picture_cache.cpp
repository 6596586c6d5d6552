#include "viewer/view/picture_cache.h"

#include <sys/stat.h>

#include <QThreadPool>
#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/file_names.h"

namespace quorvane::picture_cache {

namespace {

// What identifies a file's content well enough to reuse pixels decoded from it.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    // Stated by the path's bytes, so that a name that is not UTF-8 is the file that is read.
    static FileStamp of(const QString& path) {
        struct stat info {};
        if (::stat(file_names::toLocalBytes(path).constData(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            return {};
        return {qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
    }
    bool isValid() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

struct Prefetched {
    FileStamp stamp;  // invalid when the file changed during the decode or did not decode
    QSize shown, visible;
    Picture picture;
};

struct Slot {
    QString path;
    std::shared_future<Prefetched> result;
    quint64 generation = 0;  // tells one prefetch from the next
    std::shared_ptr<std::atomic<bool>> cancelled;
};

constexpr int kSlots = 2;

std::mutex mutex;
std::vector<Slot> pending;  // at most kSlots
quint64 generations = 0;
int hitCount = 0;
bool enabled = true;

bool isCurrent(quint64 generation) {
    std::lock_guard lock(mutex);
    return std::any_of(pending.begin(), pending.end(),
                       [generation](const Slot& slot) { return slot.generation == generation; });
}

Prefetched decodeInBackground(const QString& path, const std::function<QSize(QSize)>& shownFor,
                              QSize visible, const std::atomic<bool>& cancelled) {
    Prefetched out;
    out.visible = visible;
    const FileStamp before = FileStamp::of(path);
    try {
        out.picture = worker_pool::open(path);
        out.shown = shownFor(out.picture.size);
        if (!worker_pool::decode(out.picture, out.shown, visible, &cancelled)) return {};
    } catch (const VbError&) {
        return {};  // the step decodes it again and fails there, as it would without prefetch
    }
    if (FileStamp::of(path) == before) out.stamp = before;
    return out;
}

}  // namespace

void prefetch(const QString& path, const std::function<QSize(QSize)>& shownFor, QSize visible) {
    prefetch(QStringList{path}, shownFor, visible);
}

void prefetch(const QStringList& paths, const std::function<QSize(QSize)>& shownFor,
              QSize visible) {
    std::lock_guard lock(mutex);
    std::vector<Slot> before = std::exchange(pending, {});
    for (const QString& path : paths) {
        if (!enabled || path.isEmpty() || pending.size() == kSlots) continue;
        // A path decoding ahead already goes on; what it was decoded for is checked on use.
        auto same = std::find_if(before.begin(), before.end(),
                                 [&](const Slot& slot) { return slot.path == path; });
        if (same != before.end()) {
            pending.push_back(*same);
            before.erase(same);
            continue;
        }
        auto promise = std::make_shared<std::promise<Prefetched>>();
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        const quint64 generation = ++generations;
        pending.push_back({path, promise->get_future().share(), generation, cancelled});
        QThreadPool::globalInstance()->start(
            [promise, path, shownFor, visible, generation, cancelled] {
                // Replaced while it waited for a thread: nobody will ask for it.
                promise->set_value(isCurrent(generation)
                                       ? decodeInBackground(path, shownFor, visible, *cancelled)
                                       : Prefetched{});
            });
    }
    // What nobody will ask for any more frees its worker at once.
    for (const Slot& slot : before) slot.cancelled->store(true);
}

QStringList pendingPaths() {
    std::lock_guard lock(mutex);
    QStringList paths;
    for (const Slot& slot : pending) paths << slot.path;
    return paths;
}

bool decode(Picture& picture, QSize shown, QSize visible, const std::atomic<bool>* cancelled) {
    Slot candidate;
    {
        std::lock_guard lock(mutex);
        for (const Slot& slot : pending)
            if (slot.path == picture.path) candidate = slot;
    }
    if (candidate.result.valid()) {
        const Prefetched& ready = candidate.result.get();  // waits for a decode under way
        if (ready.stamp.isValid() && ready.shown == shown && ready.visible == visible &&
            ready.picture.size == picture.size && ready.stamp == FileStamp::of(picture.path)) {
            picture.pixels = ready.picture.pixels;
            picture.region = ready.picture.region;
            std::lock_guard lock(mutex);
            std::erase_if(pending, [&](const Slot& slot) {  // used once
                return slot.generation == candidate.generation;
            });
            ++hitCount;
            return true;
        }
    }
    return worker_pool::decode(picture, shown, visible, cancelled);
}

int hits() {
    std::lock_guard lock(mutex);
    return hitCount;
}

void setEnabled(bool on) {
    std::lock_guard lock(mutex);
    enabled = on;
    if (on) return;
    for (const Slot& slot : pending) slot.cancelled->store(true);
    pending.clear();
}

}  // namespace quorvane::picture_cache
