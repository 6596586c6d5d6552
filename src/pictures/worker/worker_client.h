#pragma once
// One decoding worker as the window process sees it: started, asked, and replaced when it dies.
// Not thread-safe: one caller at a time (the pool sees to that).

#include <sys/types.h>

#include <QRect>
#include <QSize>
#include <atomic>

#include "pictures/animation/animation_batch.h"
#include "pictures/metadata/picture_facts.h"
#include "pictures/worker/worker_protocol.h"
#include "platform/picture.h"

namespace quorvane {

class WorkerClient {
public:
    // How long one answer may take before the worker is taken for hung and killed: kTimeoutMs,
    // and for a picture of more pixels than a whole-frame decoder takes (a streamed format's,
    // which takes time in proportion to its pixels) as much longer in proportion, up to the
    // worker's processor time limit. The time is the worker's processor time: on a busy machine a
    // worker that goes on working is given the wall-clock time it needs, while one that works
    // no more (waits for nothing) counts as hung once that time has passed on the clock.
    static constexpr int kTimeoutMs = 10000;
    static int timeoutMsFor(QSize picture);

    WorkerClient() = default;
    ~WorkerClient();
    WorkerClient(const WorkerClient&) = delete;
    WorkerClient& operator=(const WorkerClient&) = delete;

    // Starts the worker unless it runs; it gets ready on its own while the caller goes on.
    void start();
    // Collects a worker that died while idle (killed from outside, say) and starts a new one.
    void replaceIfDead();
    // The worker's process id, 0 while none runs.
    pid_t pid() const { return pid_; }

    // The memory available on the machine, MemAvailable of /proc/meminfo in bytes (0 when it
    // cannot be read), or what setAvailableBytes set. A worker is started with room for a
    // whole-frame decode of limits::wholeFrameCap of it.
    static qint64 availableBytes();
    // Workers started from now on take their room from `bytes` instead; 0: from the machine
    // again. For tests, which play machines with less memory.
    static void setAvailableBytes(qint64 bytes);
    // This worker's room, in bytes beyond its own address space; 0 when it has none (under
    // AddressSanitizer, whose heap limit is its own).
    qint64 roomBytes() const { return roomBytes_; }

    // Reads the header of the open picture file `fd` (the descriptor stays the caller's): the
    // picture's upright size, and in `scalable` (when not null) whether it is a vector picture.
    // Throws VbError 481 for what the worker refuses or fails on, or
    // when it dies or hangs; it is then replaced.
    QSize open(int fd, bool* scalable = nullptr);
    // Decodes the open picture file `fd` into picture as picture_loader::decodeRegion does.
    // Once `cancelled` (when not null) is set, the worker is asked to end the decode between two
    // rows: false then, with picture untouched, unless the pixels had come already.
    bool decodeRegion(Picture& picture, int fd, QRect region, QSize out,
                      const std::atomic<bool>* cancelled = nullptr);
    // The animation's frames in the open file `fd` from `first` on at `shown`, within
    // `budgetBytes`, showing `region` of the canvas (empty: all). The worker keeps the
    // animation between calls, so that the frames after the
    // last batch come without composing those before them again. Throws VbError 481 as
    // worker_pool::frames does.
    pictures::AnimationBatch frames(int fd, QSize shown, int first, qint64 budgetBytes,
                                    QRect region = {});
    // What the open picture file `fd` says about itself, read by the worker. Throws VbError 481
    // as open() does.
    pictures::PictureFacts facts(int fd);

private:
    // Sends the request with the file and waits for the reply and the memfd sent with it (-1 if
    // none), sending a Cancel once `cancelled` is set. Throws VbError 481 when the worker dies or
    // hangs, and replaces it.
    worker_protocol::Reply ask(const worker_protocol::Request& request, int fd, int& pixels,
                               int timeoutMs = kTimeoutMs,
                               const std::atomic<bool>* cancelled = nullptr);
    enum class Outcome { Answered, KilledFromOutside };
    Outcome askOnce(const worker_protocol::Request& request, int fd, worker_protocol::Reply& reply,
                    int& pixels, int timeoutMs, const std::atomic<bool>* cancelled);
    bool send(const worker_protocol::Request& request, int fd);
    // Kills the worker and collects it; whether it had been killed from outside already.
    bool stop();
    [[noreturn]] void replaceAndFail();
    // Sets the worker's address space limit to its own, or to the hard limit with its room.
    void giveRoom(bool room);

    pid_t pid_ = 0;
    int channel_ = -1;
    qint64 roomBytes_ = 0;
};

}  // namespace quorvane
