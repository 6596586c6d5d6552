#include "overview/thumbnail_loader.h"

#include "overview/grid_layout.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/monitor_profile.h"

namespace quorvane {

namespace {

constexpr int kThreads = 2;  // as many as there are workers

std::function<void(const QString&)>& beforeDecode() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void ThumbnailLoader::setBeforeDecode(std::function<void(const QString&)> hook) {
    beforeDecode() = std::move(hook);
}

ThumbnailLoader::ThumbnailLoader() {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { run(); });
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ThumbnailLoader::want(std::vector<Job> jobs) {
    {
        std::lock_guard lock(mutex_);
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
        QImage image = decode(job);
        if (!ending_)
            QMetaObject::invokeMethod(
                this, [this, job, image] { emit ready(job.path, job.side, image); },
                Qt::QueuedConnection);
    }
}

QImage ThumbnailLoader::decode(const Job& job) {
    try {
        Picture picture = worker_pool::open(job.path);
        const QSize shown = grid_layout::thumbnailSize(picture.size, job.side, job.pixelRatio);
        if (beforeDecode()) beforeDecode()(job.path);
        worker_pool::decode(picture, shown);
        QImage pixels = monitor_profile::forScreen(picture.pixels);
        pixels.setDevicePixelRatio(job.pixelRatio);
        return pixels;
    } catch (const VbError&) {
        return {};  // no beep: the overview only marks it
    }
}

}  // namespace quorvane
