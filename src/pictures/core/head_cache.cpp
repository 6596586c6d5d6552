#include "pictures/core/head_cache.h"

#include <algorithm>
#include <cstring>

namespace quorvane::pictures {

HeadCache::HeadCache(QIODevice& file) : file_(file) {
    if (file_.seek(0)) head_ = file_.read(kHeadBytes);
    // Unbuffered: the head is the buffer, and QIODevice's own would read ahead again.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 HeadCache::size() const { return std::max<qint64>(file_.size(), head_.size()); }

bool HeadCache::seek(qint64 pos) { return pos >= 0 && QIODevice::seek(pos); }

qint64 HeadCache::readData(char* data, qint64 maxSize) {
    if (maxSize <= 0) return 0;
    const qint64 at = pos();
    qint64 done = 0;
    if (at < head_.size()) {
        done = std::min(maxSize, head_.size() - at);
        std::memcpy(data, head_.constData() + at, size_t(done));
        // A short head is the whole file.
        if (done == maxSize || head_.size() < kHeadBytes) return done;
    }
    const qint64 from = at + done;
    if (file_.pos() != from && !file_.seek(from)) return done > 0 ? done : -1;
    const qint64 more = file_.read(data + done, maxSize - done);
    if (more < 0) return done > 0 ? done : -1;
    return done + more;
}

}  // namespace quorvane::pictures
