#include "pictures/worker/worker_client.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/core/limits.h"
#include "pictures/core/picture_file.h"
#include "pictures/worker/sandbox.h"
#include "pictures/worker/sanitizer.h"
#include "platform/errors.h"

extern char** environ;

namespace quorvane {

namespace {

using namespace worker_protocol;

constexpr int kCancelLookMs = 5;
constexpr qsizetype kMaxFactsBytes = 64 * 1024;
constexpr qint64 kRecheckMs = 100;  // a worker near its processor time is looked at this often

[[noreturn]] void failed() { raise(err::kInvalidPicture, QStringLiteral("Invalid picture")); }

// The worker's environment: this process's, with the channel named. Under AddressSanitizer the
// worker's heap is bounded by the sanitizer (the address space cannot be), a failed allocation
// returns null as it would under the limit, leaks are not looked for (the worker ends without
// cleaning up), and a report is not symbolised (that would start a process).
std::vector<std::string> workerEnvironment(qint64 roomBytes) {
    std::vector<std::string> env;
    std::string asanOptions;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind(kChannelVariable, 0) == 0 || entry.rfind(kRoomVariable, 0) == 0) continue;
        if (kAddressSanitizer && entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            asanOptions = entry.substr(13);
            continue;
        }
        env.push_back(entry);
    }
    env.push_back(std::string(kChannelVariable) + "=" + std::to_string(kChannelFd));
    env.push_back(std::string(kRoomVariable) + "=" + std::to_string(roomBytes));
    if (kAddressSanitizer)
        env.push_back(
            "ASAN_OPTIONS=" + asanOptions + (asanOptions.empty() ? "" : ":") +
            "malloc_limit_mb=1024:max_allocation_size_mb=1024:allocator_may_return_null=1:"
            "detect_leaks=0:symbolize=0");
    return env;
}

// The pixels of a reply, mapped from the memfd without a copy. Null when the reply does not
// describe what the memfd holds, or the memfd could still change size under the mapping.
QImage mapPixels(const Reply& reply, int memfd) {
    const auto format = QImage::Format(reply.format);
    if (memfd < 0 || reply.format <= QImage::Format_Invalid ||
        reply.format >= QImage::NImageFormats || reply.imageWidth <= 0 || reply.imageHeight <= 0 ||
        !picture_file::plausible(QSize(reply.imageWidth, reply.imageHeight)))
        return {};
    const qint64 minLine =
        (qint64(reply.imageWidth) * QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
    const qint64 bytes = qint64(reply.bytesPerLine) * reply.imageHeight;
    struct stat info {};
    const int seals = fcntl(memfd, F_GET_SEALS);
    if (reply.bytesPerLine < minLine || reply.bytesPerLine % 4 != 0 || seals < 0 ||
        (seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)) !=
            (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) ||
        fstat(memfd, &info) != 0 || info.st_size < bytes)
        return {};
    void* map =
        mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, memfd, 0);
    if (map == MAP_FAILED) return {};
    struct Mapping {
        void* address;
        size_t length;
    };
    auto* mapping = new Mapping{map, size_t(bytes)};
    return QImage(
        static_cast<uchar*>(map), reply.imageWidth, reply.imageHeight, reply.bytesPerLine, format,
        [](void* info) {
            auto* m = static_cast<Mapping*>(info);
            munmap(m->address, m->length);
            delete m;
        },
        mapping);
}

// The processor time a process has used, in milliseconds; -1 when it cannot be read.
qint64 processorMs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();  // utime, stime
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// The bytes of a sealed memfd; empty when it could still change or cannot be read.
QByteArray sealedBytes(int memfd) {
    struct stat info {};
    const int seals = memfd < 0 ? -1 : fcntl(memfd, F_GET_SEALS);
    if (seals < 0 ||
        (seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)) !=
            (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) ||
        fstat(memfd, &info) != 0 || info.st_size <= 0 || info.st_size > (qint64(1) << 31))
        return {};
    void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, memfd, 0);
    if (map == MAP_FAILED) return {};
    QByteArray bytes(static_cast<const char*>(map), qsizetype(info.st_size));
    munmap(map, size_t(info.st_size));
    return bytes;
}

std::atomic<qint64>& availableOverride() {
    static std::atomic<qint64> bytes = 0;
    return bytes;
}

// The address space the worker `pid` has mapped, in bytes; -1 when it cannot be read.
qint64 addressSpaceOf(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

}  // namespace

qint64 WorkerClient::availableBytes() {
    if (const qint64 set = availableOverride().load(); set > 0) return set;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void WorkerClient::setAvailableBytes(qint64 bytes) { availableOverride() = bytes; }

WorkerClient::~WorkerClient() { stop(); }

void WorkerClient::giveRoom(bool room) {
    if (pid_ <= 0 || roomBytes_ <= 0) return;
    const auto own = rlim_t(sandbox::kAddressSpaceBytes);
    const rlimit limit{room ? own + rlim_t(roomBytes_) : own, own + rlim_t(roomBytes_)};
    prlimit(pid_, RLIMIT_AS, &limit, nullptr);
}

void WorkerClient::start() {
    if (pid_ > 0) return;
    // A program whose main() does not run the worker would start itself again and again.
    if (qEnvironmentVariableIsSet(kChannelVariable))
        qFatal("quorvane: started as a decoding worker by a program that does not run one");
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    int child = ends[1];
    if (child == kChannelFd) {  // dup2 onto itself would keep close-on-exec
        child = fcntl(ends[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            return;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, kChannelFd);

    // The room follows the memory available now. Under AddressSanitizer the worker's heap is
    // held to the sanitizer's limit instead, and whole frames keep the loader's limit.
    const qint64 room = kAddressSanitizer ? 0 : limits::wholeFrameCap(availableBytes());
    const std::vector<std::string> env = workerEnvironment(room);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char name[] = "quorvane-decoder";
    char* argv[] = {name, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(child);
    if (spawned != 0) {
        close(ends[0]);
        return;
    }
    pid_ = pid;
    channel_ = ends[0];
    roomBytes_ = room;
}

bool WorkerClient::stop() {
    if (channel_ >= 0) close(channel_);
    channel_ = -1;
    int status = 0;
    if (pid_ > 0) {
        // A worker that died on its own has its cause of death kept, whatever comes after.
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    const bool killedBefore = pid_ > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    pid_ = 0;
    return killedBefore;
}

void WorkerClient::replaceIfDead() {
    if (channel_ < 0) return;
    pollfd p{channel_, POLLIN, 0};
    // An idle worker sends nothing: anything on its channel is its end.
    if (poll(&p, 1, 0) == 0) return;
    stop();
    start();
}

void WorkerClient::replaceAndFail() {
    stop();
    start();
    failed();
}

bool WorkerClient::send(const Request& request, int fd) {
    return worker_protocol::sendWithDescriptor(channel_, &request, sizeof request, fd);
}

int WorkerClient::timeoutMsFor(QSize picture) {
    const qint64 pixels = qint64(picture.width()) * picture.height();
    const qint64 times =
        std::max<qint64>(1, (pixels + limits::kMaxPixels - 1) / limits::kMaxPixels);
    return int(std::min<qint64>(kTimeoutMs * times, qint64(sandbox::kCpuSeconds) * 1000));
}

Reply WorkerClient::ask(const Request& request, int fd, int& pixels, int timeoutMs,
                        const std::atomic<bool>* cancelled) {
    Reply reply;
    // A worker killed from outside (by a person, or the system short of memory) may have died
    // before it read the request: a fresh one gets it once more. A worker that crashed on the
    // picture, or was killed by its filter or limits, has given the picture's answer.
    if (askOnce(request, fd, reply, pixels, timeoutMs, cancelled) == Outcome::Answered)
        return reply;
    if (askOnce(request, fd, reply, pixels, timeoutMs, cancelled) == Outcome::Answered)
        return reply;
    failed();
}

WorkerClient::Outcome WorkerClient::askOnce(const Request& request, int fd, Reply& reply,
                                            int& pixels, int timeoutMs,
                                            const std::atomic<bool>* cancelled) {
    pixels = -1;
    start();
    if (channel_ < 0) failed();
    // A worker that died while idle (killed from outside, say) is replaced, and the request
    // goes to the new one.
    if (!send(request, fd)) {
        stop();
        start();
        if (channel_ < 0 || !send(request, fd)) replaceAndFail();
    }

    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool cancelSent = false;
    const qint64 processorAtStart = processorMs(pid_);
    qint64 processorAtDeadline = processorAtStart;
    for (;;) {
        if (cancelled && !cancelSent && cancelled->load()) {
            Request cancel;
            cancel.op = Op::Cancel;
            cancelSent = true;
            send(cancel, -1);  // a worker that died meanwhile shows below
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // Still working, and within its processor time: it was only short of processor.
            const qint64 processor = processorMs(pid_);
            if (processorAtStart >= 0 && processor > processorAtDeadline &&
                processor - processorAtStart < timeoutMs) {
                processorAtDeadline = processor;
                deadline =
                    Clock::now() + std::chrono::milliseconds(std::max<qint64>(
                                       kRecheckMs, timeoutMs - (processor - processorAtStart)));
                continue;
            }
            replaceAndFail();  // hung: killed and replaced
        }
        // Looks at `cancelled` every few milliseconds while it may still be set.
        const int wait = cancelled && !cancelSent ? std::min<int>(kCancelLookMs, int(left.count()))
                                                  : int(left.count());
        pollfd p{channel_, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR) replaceAndFail();
    }

    const ssize_t got = worker_protocol::receiveWithDescriptor(channel_, &reply, sizeof reply,
                                                               pixels, MSG_DONTWAIT);
    if (got != ssize_t(sizeof reply)) {  // died: crashed, killed by its filter or its limits
        if (pixels >= 0) close(pixels);
        pixels = -1;
        const bool killedFromOutside = stop();
        start();
        if (killedFromOutside) return Outcome::KilledFromOutside;
        failed();
    }
    if (reply.retiring) {
        stop();
        start();
    }
    return Outcome::Answered;
}

QSize WorkerClient::open(int fd, bool* scalable) {
    Request request;
    request.op = Op::Open;
    int pixels = -1;
    const Reply reply = ask(request, fd, pixels);
    if (pixels >= 0) close(pixels);
    const QSize size(reply.width, reply.height);
    // The worker has checked the size against its format's limits.
    if (reply.error != 0 || !picture_file::plausible(size, true)) failed();
    if (scalable) *scalable = reply.scalable != 0;
    return size;
}

bool WorkerClient::decodeRegion(Picture& picture, int fd, QRect region, QSize out,
                                const std::atomic<bool>* cancelled) {
    Request request;
    request.op = Op::Decode;
    request.width = picture.size.width();
    request.height = picture.size.height();
    request.regionX = region.x();
    request.regionY = region.y();
    request.regionWidth = region.width();
    request.regionHeight = region.height();
    request.outWidth = out.width();
    request.outHeight = out.height();
    int pixels = -1;
    Reply reply = ask(request, fd, pixels, timeoutMsFor(picture.size), cancelled);
    if (reply.needsRoom) {
        // A whole-frame decode: the worker's address space grows by its room for this decode
        // alone. Afterwards it is its own again, or, should the frame's memory not have gone
        // back, the worker is replaced.
        if (pixels >= 0) close(pixels);
        request.roomGiven = 1;
        giveRoom(true);
        reply = ask(request, fd, pixels, timeoutMsFor(picture.size), cancelled);
        if (addressSpaceOf(pid_) > sandbox::kAddressSpaceBytes) {
            stop();
            start();
        } else {
            giveRoom(false);
        }
    }
    if (reply.interrupted) {
        if (pixels >= 0) close(pixels);
        return false;
    }
    QImage image = reply.error == 0 ? mapPixels(reply, pixels) : QImage();
    if (pixels >= 0) close(pixels);
    const QRect shown(reply.regionX, reply.regionY, reply.regionWidth, reply.regionHeight);
    if (image.isNull() || QSize(reply.width, reply.height) != picture.size ||
        !(shown.isEmpty() || QRect(QPoint(), picture.size).contains(shown)))
        failed();
    picture.pixels = std::move(image);
    picture.region = shown.isEmpty() ? QRect() : shown;
    return true;
}

pictures::AnimationBatch WorkerClient::frames(int fd, QSize shown, int first, qint64 budgetBytes,
                                              QRect region) {
    Request request;
    request.op = Op::Frames;
    request.regionX = region.x();
    request.regionY = region.y();
    request.regionWidth = region.width();
    request.regionHeight = region.height();
    request.outWidth = shown.width();
    request.outHeight = shown.height();
    request.firstFrame = first;
    request.budgetBytes = std::int32_t(std::min<qint64>(budgetBytes, 0x7FFFFFFF));
    int memfd = -1;
    const Reply reply = ask(request, fd, memfd);
    const QByteArray bytes = reply.error == 0 ? sealedBytes(memfd) : QByteArray();
    if (memfd >= 0) close(memfd);
    pictures::AnimationBatch batch =
        pictures::unpack(bytes, QSize(reply.imageWidth, reply.imageHeight));
    if ((batch.frames.empty() && !batch.endsAnimation) || batch.first != first) failed();
    return batch;
}

pictures::PictureFacts WorkerClient::facts(int fd) {
    Request request;
    request.op = Op::Facts;
    int memfd = -1;
    const Reply reply = ask(request, fd, memfd);
    QByteArray bytes = reply.error == 0 ? sealedBytes(memfd) : QByteArray();
    if (memfd >= 0) close(memfd);
    if (reply.error != 0) failed();
    // A record is a few kilobytes; more is no record of the worker's.
    if (bytes.size() > kMaxFactsBytes) bytes.clear();
    return pictures::unpack(bytes);
}

}  // namespace quorvane
