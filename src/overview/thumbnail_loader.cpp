/*
 * Makes thumbnails on its own threads, from a queue that the grid replaces as it scrolls. Each
 * thread takes the front job, tries the shared cache and then the picture itself, and posts the
 * result to the loader's thread, where ready() is emitted. A file that cannot be decoded gives a
 * null image, which is reported like any other.
 */
#include "overview/thumbnail_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "overview/grid_layout.h"
#include "overview/shared_cache.h"
#include "pictures/metadata/picture_facts.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/monitor_profile.h"

namespace quorvane {

namespace {

constexpr int kThreads = 2;  // as many as there are workers

// One hook for all loaders. The threads read it without a lock, so it has to be set before they
// have work.
std::function<void(const QString&)>& beforeDecode() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void ThumbnailLoader::setBeforeDecode(std::function<void(const QString&)> hook) {
    beforeDecode() = std::move(hook);
}

ThumbnailLoader::ThumbnailLoader() : cacheFolder_(shared_cache::folder()) {
    // Started in the body, when the members that run() uses have been built.
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { run(); });
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, or a thread between its test and its wait could miss the wake-up and
        // join() would never return.
        ending_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ThumbnailLoader::want(std::vector<Job> jobs) {
    {
        std::lock_guard lock(mutex_);
        // Replaces the queue: jobs not yet begun are dropped, those under way finish.
        queue_.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
    }
    wake_.notify_all();
}

void ThumbnailLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (ending_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Outside the lock, so that want() and the other thread need not wait for the decoding.
        QImage image = decode(job);
        if (!ending_)
            QMetaObject::invokeMethod(
                this, [this, job, image] { emit ready(job.path, job.side, image); },
                Qt::QueuedConnection);
    }
}

QImage ThumbnailLoader::decodeAt(const QString& path, const Job& job, int atLeast) {
    Picture picture = worker_pool::open(path);
    // Tested by the longer side and before decoding, so a cached image that is too small costs
    // only the opening. 0 turns the test off.
    if (std::max(picture.size.width(), picture.size.height()) < atLeast) return {};
    const QSize shown = grid_layout::thumbnailSize(picture.size, job.side, job.pixelRatio);
    if (beforeDecode()) beforeDecode()(path);
    worker_pool::decode(picture, shown);
    QImage pixels = monitor_profile::forScreen(picture.pixels);
    // The grid centres images by their device-independent size, which needs this ratio.
    pixels.setDevicePixelRatio(job.pixelRatio);
    return pixels;
}

QImage ThumbnailLoader::fromSharedCache(const Job& job) {
    struct stat info {};
    if (stat(file_names::toLocalBytes(job.path).constData(), &info) != 0) return {};
    // Device pixels, rounded up: a side of 161 at a ratio of 1.5 needs 242.
    const int needed = int(std::ceil(job.side * job.pixelRatio));
    const QString uri = shared_cache::uriFor(job.path);
    for (const QString& thumbnail : shared_cache::candidates(cacheFolder_, job.path, needed)) {
        // Spares a worker the call for a thumbnail that does not exist, the usual case for some of
        // the sizes.
        if (access(file_names::toLocalBytes(thumbnail).constData(), R_OK) != 0) continue;
        try {
            // The thumbnail's texts are read in a worker too, and checked here.
            const pictures::PictureFacts facts = worker_pool::facts(thumbnail);
            if (!shared_cache::valid(facts.thumbUri, facts.thumbMTime, uri, info.st_mtim.tv_sec))
                continue;
            // Smaller than needed: the picture is smaller than the square, or the thumbnailer
            // left it so; the picture itself is decoded then.
            QImage pixels = decodeAt(thumbnail, job, needed);
            if (!pixels.isNull()) return pixels;
        } catch (const VbError&) {
        }
    }
    return {};
}

QImage ThumbnailLoader::decode(const Job& job) {
    if (QImage cached = fromSharedCache(job); !cached.isNull()) return cached;
    // Caught here because an exception leaving run() would end the program.
    try {
        return decodeAt(job.path, job, 0);
    } catch (const VbError&) {
        return {};  // no beep: the overview only marks it
    }
}

}  // namespace quorvane
