/*
 * Keeps a short list of results behind one mutex, ordered by use. find() and keep() put what they
 * touch at the front, and keep() drops entries from the back until both their number and their
 * total size fit. identityOf() supplies the key from the open descriptor, so no path is needed.
 */
#include "pictures/core/learned_cache.h"

#include <sys/stat.h>

#include <QFileDevice>
#include <list>
#include <mutex>
#include <string>

#include "pictures/core/head_cache.h"

namespace quorvane::pictures::learned_cache {

namespace {

struct Entry {
    FileIdentity file;
    std::string kind;
    std::shared_ptr<const Learned> learned;
};

std::mutex mutex;
std::list<Entry> entries;  // the most recently used first

// The caller holds the mutex.
size_t totalBytes() {
    size_t total = 0;
    for (const Entry& entry : entries) total += entry.learned->bytes();
    return total;
}

}  // namespace

std::optional<FileIdentity> identityOf(QIODevice& device) {
    // The loader reads a file through a view that keeps its head.
    QIODevice* seen = &device;
    if (auto* head = dynamic_cast<HeadCache*>(&device)) seen = &head->file();
    auto* file = qobject_cast<QFileDevice*>(seen);
    if (!file || file->handle() < 0) return {};
    struct stat status {};
    if (fstat(file->handle(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    identity.changedSeconds = status.st_ctim.tv_sec;
    identity.changedNanoseconds = status.st_ctim.tv_nsec;
    return identity;
}

std::shared_ptr<const Learned> find(const FileIdentity& file, const char* kind) {
    const std::lock_guard lock(mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->file == file && it->kind == kind) {
            // Relinks the node without copying it. The shared pointer returned keeps the result
            // alive even if keep() drops the entry later.
            entries.splice(entries.begin(), entries, it);
            return entries.front().learned;
        }
    }
    return nullptr;
}

void keep(const FileIdentity& file, const char* kind, std::shared_ptr<const Learned> learned) {
    // Checked before anything is removed, so a result that is too large leaves the earlier one in
    // place.
    if (!learned || learned->bytes() > kMaxBytes) return;
    const std::lock_guard lock(mutex);
    entries.remove_if([&](const Entry& entry) { return entry.file == file && entry.kind == kind; });
    // With 3 and 3 MiB held, a new 4 MiB makes 10, over the limit of 8, so the loop drops the
    // oldest and 7 remain.
    entries.push_front({file, kind, std::move(learned)});
    while (entries.size() > size_t(kEntries) || totalBytes() > kMaxBytes) entries.pop_back();
}

void clear() {
    const std::lock_guard lock(mutex);
    entries.clear();
}

}  // namespace quorvane::pictures::learned_cache
