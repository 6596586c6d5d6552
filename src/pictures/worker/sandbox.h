#pragma once
// Locks a decoding worker down once everything it will ever load is loaded: no new privileges,
// limits on memory and processor time, Landlock without any file system access where the
// kernel has it, and a seccomp filter that allows reading, memory, threads and talking to the
// parent over its channel, and nothing that opens a path, a socket or a process.
//
// The one exception are folders given to read (the system's fonts, whose files the text of an SVG
// needs as it is drawn): Landlock lets the worker read the files beneath them and nothing else,
// and only while Landlock is in force does the filter let open() and openat() through, for
// reading alone. On a kernel without Landlock the filter refuses every open as before, and the
// fonts opened before the lock-down are all there are.

#include <string>
#include <vector>

namespace quorvane::sandbox {

// What was switched on; each layer that could not be is false (0 for Landlock).
struct Layers {
    bool noNewPrivs = false;
    bool limits = false;
    int landlockAbi = 0;  // the kernel's Landlock ABI version used, 0: none
    bool seccomp = false;
    int readableFolders = 0;  // of the folders given to read, those Landlock lets it read
};

// The processor time a worker may take in all, in seconds.
constexpr int kCpuSeconds = 60;

// Whether a worker that has used `cpuSeconds` hands over to a fresh one after its reply, well
// before its limit would end it in the middle of a picture: at half the limit. A worker playing
// out an animation waits for the end of a loop, up to three quarters: a fresh one would have to
// compose every frame before the one asked for, a stall, while its next request after a loop
// starts at the first frame.
constexpr bool retires(double cpuSeconds, bool midAnimation) {
    return cpuSeconds > kCpuSeconds * (midAnimation ? 0.75 : 0.5);
}
// The address space a worker may take (not in sanitizer builds, whose shadow memory takes
// terabytes of it; they bound the worker's heap through the sanitizer's own options).
constexpr long long kAddressSpaceBytes = 1LL << 30;

// The two layers that each keep files out of reach. A worker always takes both; a test takes
// one alone, to see that each stops file access by itself on a kernel without the other.
struct FileLayers {
    bool landlock = true;
    bool seccomp = true;
};

// Locks the calling process down. `channel` is the one descriptor it may write and send to
// (besides stderr, for diagnostics). Irreversible. The address space is kAddressSpaceBytes, and
// its hard limit `roomBytes` more: only the window process raises the soft limit to it, for one
// whole-frame decode at a time (the filter keeps the worker itself from changing its limits).
// The files beneath `readable` (absolute paths of folders) it may open for reading, where the
// kernel has Landlock.
Layers lockDown(int channel, FileLayers only = {}, long long roomBytes = 0,
                const std::vector<std::string>& readable = {});

}  // namespace quorvane::sandbox
