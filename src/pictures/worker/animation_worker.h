#pragma once
// The decoding worker's side of an animation: it answers requests for frames from the one
// animation session it keeps, with the frames packed in a sealed memfd.

#include "pictures/worker/worker_protocol.h"

namespace quorvane::animation_worker {

// Answers an Op::Frames request on the file `fd` (taken, and closed in time); `pixels` is the
// memfd to send along.
worker_protocol::Reply answer(const worker_protocol::Request& request, int fd, int& pixels);

// The bytes in a sealed memfd, or -1.
int sealedMemfd(const char* data, size_t size);

}  // namespace quorvane::animation_worker
