#pragma once
// The messages between the window process and a decoding worker, one per datagram on a
// SOCK_SEQPACKET socket pair. A request carries the picture file's descriptor; a decoded image
// comes back in a sealed memfd that travels with the reply.

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quorvane::worker_protocol {

// The descriptor a worker finds its channel on, and the variable that starts a worker: a process
// started with it set decodes for its parent instead of showing windows.
constexpr int kChannelFd = 3;
constexpr char kChannelVariable[] = "QUORVANE_DECODE_CHANNEL";
// The bytes a worker's address space may grow by for a whole-frame decode (limits::wholeFrameCap
// of the memory the window process found available when it started the worker).
constexpr char kRoomVariable[] = "QUORVANE_DECODE_ROOM";

// Frames: an animation's frames at the shown size from firstFrame on, within budgetBytes, packed
// as pictures::pack does in the memfd; imageWidth and imageHeight are each frame's size. A
// region, when not empty, is the part of the canvas they show.
// Facts: what the file says about itself (pictures::PictureFacts), packed in the memfd.
// Cancel: sent while a Decode is under way, when its pixels are no longer wanted. The worker ends
// that decode between two rows and replies `interrupted`, or, when the decode was done already,
// has replied as usual; either way the Decode gets one reply, and the Cancel none.
enum class Op : std::uint32_t { Open = 1, Decode = 2, Frames = 3, Cancel = 4, Facts = 5 };

struct Request {
    Op op = Op::Open;
    std::int32_t width = 0, height = 0;  // Decode: the picture's size from Open
    // Decode: the part of the upright picture and the size to deliver it at, as
    // picture_loader::decodeRegion takes them. Frames: the part of the canvas, or empty.
    std::int32_t regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    std::int32_t outWidth = -1, outHeight = -1;
    std::int32_t firstFrame = 0, budgetBytes = 0;  // Frames, delivered at outWidth x outHeight
    // Decode: the window process has raised the worker's address space by its room for this
    // decode (after a reply that asked for room).
    std::uint32_t roomGiven = 0;
};

struct Reply {
    std::int32_t error = 0;              // 0, or the error number the loader gave
    std::int32_t width = 0, height = 0;  // the picture's size
    // Decode: the pixels in the memfd sent along, and the part of the picture they show.
    std::int32_t imageWidth = 0, imageHeight = 0, bytesPerLine = 0, format = 0;
    std::int32_t regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    std::uint32_t retiring = 0;      // the worker ends after this reply; start a new one
    std::uint32_t interrupted = 0;   // Decode: ended by a Cancel, no pixels
    std::uint32_t midAnimation = 0;  // Frames: the batch ends before the animation's last frame
    // Decode: nothing decoded; the picture's format holds the whole frame, and the worker asks
    // for the same request again with its room given.
    std::uint32_t needsRoom = 0;
    std::uint32_t scalable = 0;  // Open: a vector picture, drawn at any scale
};

// Sends one message of `size` bytes over the channel `socket`, with the descriptor `fd` attached
// when it is not negative. True when the whole message went.
inline bool sendWithDescriptor(int socket, const void* data, std::size_t size, int fd) {
    iovec io{const_cast<void*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return sendmsg(socket, &message, MSG_NOSIGNAL) == ssize_t(size);
}

// Receives one message of up to `size` bytes from the channel `socket`, and the descriptor sent
// with it into fd (-1 if none; close-on-exec). `flags` are added to recvmsg's. Returns recvmsg's
// count: the message's length, 0 when the channel closed, or -1. A signal does not interrupt it.
inline ssize_t receiveWithDescriptor(int socket, void* data, std::size_t size, int& fd,
                                     int flags = 0) {
    fd = -1;
    iovec io{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    ssize_t got;
    do {
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | flags);
    } while (got < 0 && errno == EINTR);
    for (cmsghdr* c = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr; c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return got;
}

}  // namespace quorvane::worker_protocol
