/*
 * Keeps the row indexes of the JPEG files used last, so that decoding the same file again can get
 * the index made earlier. A file is known by what fstat() says of it and a hash of its first
 * bytes, and an index is reused only if the scan layout agrees too. The list runs from the newest
 * to the oldest under one mutex, and old entries are dropped when a new one goes in. The switch
 * and the counter at the end are separate atomics that indexFor() does not touch.
 */
#include "pictures/jpeg_index_cache.h"

#include <sys/stat.h>

#include <QFileDevice>
#include <QHash>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <tuple>

#include "pictures/head_cache.h"

namespace quorvane::pictures::jpeg_index_cache {

namespace {

// The files kept, and the memory their indexes may take together; the newest is kept whatever
// its size (about 7 MB at most, for 65535 x 65535 pixels in 4:4:4).
constexpr std::size_t kFiles = 4;
constexpr std::size_t kBytes = std::size_t(8) << 20;

struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    size_t head = 0;  // a hash of the first bytes

    bool operator==(const FileKey& o) const {
        return std::tie(device, inode, size, modified.tv_sec, modified.tv_nsec, changed.tv_sec,
                        changed.tv_nsec, head) ==
               std::tie(o.device, o.inode, o.size, o.modified.tv_sec, o.modified.tv_nsec,
                        o.changed.tv_sec, o.changed.tv_nsec, o.head);
    }
};

// Gives no key when there is no open file descriptor behind the device, as with a buffer in
// memory. A HeadCache is looked through to its file for fstat(), while the first bytes are still
// read through the device given.
std::optional<FileKey> keyOf(QIODevice& device) {
    auto* view = dynamic_cast<HeadCache*>(&device);
    auto* file = qobject_cast<QFileDevice*>(view ? &view->file() : &device);
    if (!file || file->handle() < 0) return {};
    struct stat status {};
    if (fstat(file->handle(), &status) != 0) return {};
    FileKey key;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    key.size = status.st_size;
    key.modified = status.st_mtim;
    key.changed = status.st_ctim;
    // This moves the device: it is left after the first bytes, not where the caller had it.
    if (!device.seek(0)) return {};
    key.head = qHash(device.read(HeadCache::kHeadBytes));
    return key;
}

struct Cache {
    std::mutex mutex;
    std::list<std::pair<FileKey, std::shared_ptr<JpegRowIndex>>> files;  // the newest first
};

Cache& cache() {
    static Cache c;
    return c;
}

std::atomic<bool> isUsed = true;
std::atomic<int> fromIndex = 0;

}  // namespace

// Without a key the index is made but not kept. The result is shared with later callers for the
// same file, and is null when none can be made for the layout.
std::shared_ptr<JpegRowIndex> indexFor(QIODevice& device, const JpegScanLayout& layout) {
    const std::optional<FileKey> key = keyOf(device);
    if (!key) return JpegRowIndex::make(layout);
    Cache& c = cache();
    // Held while a new index is made as well, so two threads asking for the same file cannot both
    // add one.
    const std::lock_guard lock(c.mutex);
    for (auto it = c.files.begin(); it != c.files.end(); ++it) {
        const JpegScanLayout& known = it->second->layout();
        if (it->first == *key && known.dataStart == layout.dataStart &&
            known.width == layout.width && known.height == layout.height) {
            // Moves the entry to the front without copying it, which keeps the list in order of
            // use.
            c.files.splice(c.files.begin(), c.files, it);
            return c.files.front().second;
        }
    }
    std::shared_ptr<JpegRowIndex> index = JpegRowIndex::make(layout);
    if (!index) return {};
    c.files.emplace_front(*key, index);
    // The older files go once the newer ones are as many, or as large, as are kept.
    std::size_t bytes = 0, files = 0;
    for (auto it = c.files.begin(); it != c.files.end(); ++it) {
        bytes += it->second->bytes();
        // Counting from the newest, the first entry that goes over a limit is erased with all
        // older ones. After 5 MB, a second index of 4 MB passes the 8 MB and goes, and so does a
        // small one behind it. An index still in use lives on through its shared pointer.
        if (++files > 1 && (bytes > kBytes || files > kFiles)) {
            c.files.erase(it, c.files.end());
            break;
        }
    }
    return index;
}

void setUsed(bool used) { isUsed = used; }
bool used() { return isUsed; }

int decodesFromIndex() { return fromIndex; }
void countDecodeFromIndex() { ++fromIndex; }

}  // namespace quorvane::pictures::jpeg_index_cache
