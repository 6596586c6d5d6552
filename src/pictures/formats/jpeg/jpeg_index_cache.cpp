#include "pictures/formats/jpeg/jpeg_index_cache.h"

#include <QHash>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>

#include "pictures/core/head_cache.h"
#include "pictures/core/learned_cache.h"

namespace quorvane::pictures::jpeg_index_cache {

namespace {

// The files kept, and the memory their indexes may take together; the newest is kept whatever
// its size (about 7 MB at most, for 65535 x 65535 pixels in 4:4:4).
constexpr std::size_t kFiles = 4;
constexpr std::size_t kBytes = std::size_t(8) << 20;

struct FileKey {
    learned_cache::FileIdentity file;
    size_t head = 0;  // a hash of the first bytes
    bool operator==(const FileKey&) const = default;
};

std::optional<FileKey> keyOf(QIODevice& device) {
    const std::optional<learned_cache::FileIdentity> file = learned_cache::identityOf(device);
    if (!file || !device.seek(0)) return {};
    return FileKey{*file, qHash(device.read(HeadCache::kHeadBytes))};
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

std::shared_ptr<JpegRowIndex> indexFor(QIODevice& device, const JpegScanLayout& layout) {
    const std::optional<FileKey> key = keyOf(device);
    if (!key) return JpegRowIndex::make(layout);
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    for (auto it = c.files.begin(); it != c.files.end(); ++it) {
        const JpegScanLayout& known = it->second->layout();
        if (it->first == *key && known.dataStart == layout.dataStart &&
            known.width == layout.width && known.height == layout.height) {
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
