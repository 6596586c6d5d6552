#pragma once
// The messages between the window process and a decoding worker, one per datagram on a
// SOCK_SEQPACKET socket pair. A request carries the picture file's descriptor; a decoded image
// comes back in a sealed memfd that travels with the reply.

#include <cstdint>

namespace quorvane::worker_protocol {

// The descriptor a worker finds its channel on, and the variable that starts a worker: a process
// started with it set decodes for its parent instead of showing windows.
constexpr int kChannelFd = 3;
constexpr char kChannelVariable[] = "QUORVANE_DECODE_CHANNEL";

enum class Op : std::uint32_t { Open = 1, Decode = 2 };

struct Request {
    Op op = Op::Open;
    std::int32_t width = 0, height = 0;  // Decode: the picture's size from Open
    std::int32_t shownWidth = -1, shownHeight = -1;
    std::int32_t visibleWidth = -1, visibleHeight = -1;
};

struct Reply {
    std::int32_t error = 0;              // 0, or the error number the loader gave
    std::int32_t width = 0, height = 0;  // the picture's size
    // Decode: the pixels in the memfd sent along, and the part of the picture they show.
    std::int32_t imageWidth = 0, imageHeight = 0, bytesPerLine = 0, format = 0;
    std::int32_t regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    std::uint32_t retiring = 0;  // the worker ends after this reply; start a new one
};

}  // namespace quorvane::worker_protocol
