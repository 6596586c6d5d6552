/*
 * Answers a request for frames: a batch is decoded through one long-lived session, packed into
 * bytes and copied into a sealed memfd. That descriptor leaves through `pixels`, for the caller to
 * send and close. A VbError or standard exception turns into an error number in the reply.
 */
#include "pictures/worker/animation_worker.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "pictures/animation/animation_batch.h"
#include "pictures/animation/animation_session.h"
#include "platform/errors.h"

namespace quorvane::animation_worker {

int sealedMemfd(const char* data, size_t size) {
    const int fd = memfd_create("quorvane-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    void* map = MAP_FAILED;
    // If sizing fails, map stays MAP_FAILED, so one branch cleans up after both calls. A size of 0
    // also ends there, as mmap refuses an empty mapping.
    if (ftruncate(fd, off_t(size)) == 0)
        map = mmap(nullptr, size, PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return -1;
    }
    std::memcpy(map, data, size);
    // Unmap before sealing: the kernel refuses F_SEAL_WRITE while a writable shared mapping
    // exists.
    munmap(map, size);
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

worker_protocol::Reply answer(const worker_protocol::Request& request, int fd, int& pixels) {
    // Static, so the session outlives the call and serves the next request too.
    static pictures::AnimationSession session;
    worker_protocol::Reply reply;
    try {
        if (fd < 0) raise(err::kInvalidPicture);
        const pictures::AnimationBatch batch = session.frames(
            fd, QSize(request.outWidth, request.outHeight), request.firstFrame, request.budgetBytes,
            QRect(request.regionX, request.regionY, request.regionWidth, request.regionHeight));
        const QByteArray packed = pictures::pack(batch);
        pixels = sealedMemfd(packed.constData(), size_t(packed.size()));
        if (pixels < 0) raise(err::kInvalidPicture);
        // An empty batch (the animation ended before its first frame) has frames of no size.
        const QSize size = batch.frames.empty() ? QSize(1, 1) : batch.frames.front().size();
        reply.imageWidth = size.width();
        reply.imageHeight = size.height();
        reply.midAnimation = batch.endsAnimation ? 0 : 1;
    } catch (const VbError& e) {
        reply = {};
        reply.error = e.number();
    } catch (const std::exception&) {  // out of memory, above all
        reply = {};
        reply.error = err::kInvalidPicture;
    }
    return reply;
}

}  // namespace quorvane::animation_worker
