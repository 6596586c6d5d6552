#pragma once
// The decoding worker: the program started by the window process with a channel (see
// worker_protocol.h). It loads every image plugin and decoding library, locks itself down, and
// then answers header reads and decodes on the descriptors it is handed until the channel closes.

#include <optional>

namespace quorvane::decode_worker {

// Runs the worker if this process was started as one and gives its exit status; nothing
// otherwise. Call first thing in main(), before any application object exists.
std::optional<int> runIfRequested(int argc, char** argv);

}  // namespace quorvane::decode_worker
