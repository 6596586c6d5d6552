#include "pictures/worker/worker_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "pictures/animation/animation_session.h"
#include "pictures/core/interruption.h"
#include "pictures/core/picture_file.h"
#include "pictures/core/region_request.h"
#include "pictures/metadata/metadata_reader.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/worker_client.h"
#include "platform/errors.h"

namespace quorvane::worker_pool {

namespace {

struct Worker {
    std::mutex turn;
    WorkerClient client;
};

std::array<Worker, 2>& workers() {
    static std::array<Worker, 2> all;
    return all;
}

// The facts of files come from a worker of their own, started with the first request: a step
// with the properties window open never waits there for the decodes ahead of it.
Worker& factsWorker() {
    static Worker worker;
    return worker;
}

// Runs `job` on an idle worker, or waits for the first one. Idle workers that died are
// replaced first, so that none is left unburied.
template <class Job>
auto withWorker(Job job) {
    for (Worker& worker : workers()) {
        std::unique_lock lock(worker.turn, std::try_to_lock);
        if (lock.owns_lock()) worker.client.replaceIfDead();
    }
    for (Worker& worker : workers()) {
        std::unique_lock lock(worker.turn, std::try_to_lock);
        if (lock.owns_lock()) return job(worker.client);
    }
    Worker& first = workers().front();
    std::lock_guard lock(first.turn);
    return job(first.client);
}

}  // namespace

std::atomic<bool>& local() {
    static std::atomic<bool> inProcess =
        qEnvironmentVariableIntValue("QUORVANE_DECODE_IN_PROCESS") == 1;
    return inProcess;
}

bool inProcess() { return local(); }

void setInProcess(bool inProcess) { local() = inProcess; }

void start() {
    if (inProcess()) return;
    // Off the caller's thread: starting a process waits until it has replaced its image.
    std::thread([] {
        for (Worker& worker : workers()) {
            std::lock_guard lock(worker.turn);
            worker.client.start();
        }
    }).detach();
}

Picture open(const QString& path) {
    if (path.isEmpty() || inProcess()) return picture_loader::open(path);
    QFile file(path);
    picture_file::open(file, path);
    // The program's own resources have no descriptor and are no outside input.
    if (file.handle() < 0) return picture_loader::open(file, path);
    Picture picture;
    picture.path = path;
    try {
        picture.size = withWorker(
            [&](WorkerClient& worker) { return worker.open(file.handle(), &picture.scalable); });
    } catch (const VbError&) {
        picture_file::refuse(path);
    }
    return picture;
}

bool decode(Picture& picture, QSize shown, QSize visible, const std::atomic<bool>* cancelled) {
    if (picture.isEmpty()) return true;
    const pictures::RegionRequest request =
        pictures::shownPart(picture.size, shown, visible, picture.scalable);
    return decodeRegion(picture, request.region, request.out, cancelled);
}

namespace {

std::function<void()>& beforeDecode() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void setBeforeDecode(std::function<void()> hook) { beforeDecode() = std::move(hook); }

bool decodeRegion(Picture& picture, QRect region, QSize out, const std::atomic<bool>* cancelled) {
    auto dropped = [cancelled] { return cancelled && cancelled->load(); };
    if (beforeDecode() && !picture.isEmpty()) beforeDecode()();
    if (dropped()) return false;
    // In this process a cancelled decode ends between rows as it does in a worker.
    auto decodeHere = [&](auto&&... device) {
        try {
            const pictures::InterruptionScope cancellable(dropped);
            Picture decoded = picture;
            picture_loader::decodeRegion(decoded, device..., region, out);
            picture = std::move(decoded);
            return true;
        } catch (const pictures::Interrupted&) {
            return false;
        }
    };
    if (picture.isEmpty() || inProcess()) return decodeHere();
    QFile file(picture.path);
    picture_file::open(file, picture.path);
    if (file.handle() < 0) return decodeHere(file);
    // The worker is sent the request made whole, so that what it checks is what was meant.
    const pictures::RegionRequest request =
        pictures::normalised(picture.size, region, out, picture.scalable);
    if (request.region.isEmpty()) picture_file::refuse(picture.path);
    try {
        return withWorker([&](WorkerClient& worker) {
            if (dropped()) return false;
            return worker.decodeRegion(picture, file.handle(), request.region, request.out,
                                       cancelled);
        });
    } catch (const VbError&) {
        picture_file::refuse(picture.path);
    }
}

pictures::AnimationBatch frames(const QString& path, QSize shown, int first, qint64 budgetBytes,
                                QRect region) {
    QFile file(path);
    picture_file::open(file, path);
    const int fd = file.handle() < 0 ? -1 : fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) picture_file::refuse(path);
    if (inProcess()) {
        static std::mutex turn;
        static pictures::AnimationSession session;
        std::lock_guard lock(turn);
        return session.frames(fd, shown, first, budgetBytes, region);
    }
    close(fd);
    Worker& worker = workers().back();
    std::lock_guard lock(worker.turn);
    worker.client.replaceIfDead();
    try {
        return worker.client.frames(file.handle(), shown, first, budgetBytes, region);
    } catch (const VbError&) {
        picture_file::refuse(path);
    }
}

pictures::PictureFacts facts(const QString& path) {
    QFile file(path);
    picture_file::open(file, path);
    if (inProcess() || file.handle() < 0) return pictures::readFacts(file);
    Worker& worker = factsWorker();
    std::lock_guard lock(worker.turn);
    worker.client.replaceIfDead();
    try {
        return worker.client.facts(file.handle());
    } catch (const VbError&) {
        picture_file::refuse(path);
    }
}

std::vector<pid_t> workerPids() {
    std::vector<pid_t> pids;
    for (Worker& worker : workers()) {
        std::lock_guard lock(worker.turn);
        pids.push_back(worker.client.pid());
    }
    return pids;
}

pid_t factsWorkerPid() {
    std::lock_guard lock(factsWorker().turn);
    return factsWorker().client.pid();
}

}  // namespace quorvane::worker_pool
