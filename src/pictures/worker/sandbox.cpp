#include "pictures/worker/sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "pictures/worker/sanitizer.h"

namespace quorvane::sandbox {

namespace {

bool setLimits(long long roomBytes) {
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};  // SIGXCPU, then SIGKILL a second later
    bool ok = setrlimit(RLIMIT_CPU, &cpu) == 0;
    if constexpr (!kAddressSanitizer) {
        const rlimit as{rlim_t(kAddressSpaceBytes),
                        rlim_t(kAddressSpaceBytes + std::max(0LL, roomBytes))};
        ok = setrlimit(RLIMIT_AS, &as) == 0 && ok;
    }
    return ok;
}

// The ruleset attributes of the newest ABI; older kernels are given only the part they know.
struct RulesetAttr {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;  // ABI 4
    std::uint64_t scoped = 0;            // ABI 6
};

// Reading files and listing folders.
constexpr std::uint64_t kReadAccess = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Lets the ruleset read beneath each folder; the count of folders it could be given.
int allowReading(long ruleset, const std::vector<std::string>& folders) {
    int allowed = 0;
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = kReadAccess;
        beneath.parent_fd = fd;
        if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0)
            ++allowed;
        close(fd);
    }
    return allowed;
}

// A ruleset that handles every access the kernel knows and allows none of them but reading
// beneath `readable`; `allowed` is how many of those folders it reads.
int restrictLandlock(const std::vector<std::string>& readable, int& allowed) {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return 0;
    RulesetAttr attr;
    attr.handledAccessFs = (std::uint64_t(1) << 13) - 1;  // execute .. make_sym
    if (abi >= 2) attr.handledAccessFs |= 1ULL << 13;     // refer
    if (abi >= 3) attr.handledAccessFs |= 1ULL << 14;     // truncate
    if (abi >= 5) attr.handledAccessFs |= 1ULL << 15;     // ioctl_dev
    if (abi >= 4) attr.handledAccessNet = 1 | 2;          // bind_tcp, connect_tcp
    if (abi >= 6) attr.scoped = 1 | 2;                    // abstract unix sockets, signals
    const size_t size = abi >= 6 ? 24 : abi >= 4 ? 16 : 8;
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, size, 0);
    if (ruleset < 0) return 0;
    allowed = allowReading(ruleset, readable);
    const long restricted = syscall(SYS_landlock_restrict_self, ruleset, 0);
    close(int(ruleset));
    if (restricted != 0) allowed = 0;
    return restricted == 0 ? int(abi) : 0;
}

// The flags of an open that would write, create, or give a descriptor Landlock does not check
// (O_PATH).
constexpr unsigned kNotReadOnly =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_PATH | __O_TMPFILE;

// `readOnlyOpens`: Landlock is in force with folders to read, and checks each open.
bool installSeccomp(int channel, bool readOnlyOpens) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    bool ok = true;
    auto allow = [&](int call) {
        ok = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0 && ok;
    };
    auto refuse = [&](int call, int error) {
        ok = seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0 && ok;
    };
    auto allowOnFd = [&](int call, int fd) {
        ok = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                              SCMP_A0(SCMP_CMP_EQ, unsigned(fd))) == 0 &&
             ok;
    };

    // Reading the descriptors it is handed, and memory.
    for (int call :
         {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close),
          SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(fcntl), SCMP_SYS(mmap),
          SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(brk),
          SCMP_SYS(memfd_create), SCMP_SYS(ftruncate)})
        allow(call);
    // Threads, signals to itself, time and the like.
    for (int call : {SCMP_SYS(futex),
                     SCMP_SYS(set_robust_list),
                     SCMP_SYS(rseq),
                     SCMP_SYS(rt_sigaction),
                     SCMP_SYS(rt_sigprocmask),
                     SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(sigaltstack),
                     SCMP_SYS(exit),
                     SCMP_SYS(exit_group),
                     SCMP_SYS(getpid),
                     SCMP_SYS(gettid),
                     SCMP_SYS(getuid),
                     SCMP_SYS(geteuid),
                     SCMP_SYS(getgid),
                     SCMP_SYS(getegid),
                     SCMP_SYS(clock_gettime),
                     SCMP_SYS(clock_getres),
                     SCMP_SYS(gettimeofday),
                     SCMP_SYS(nanosleep),
                     SCMP_SYS(clock_nanosleep),
                     SCMP_SYS(sched_yield),
                     SCMP_SYS(sched_getaffinity),
                     SCMP_SYS(getrandom),
                     SCMP_SYS(getrusage),
                     SCMP_SYS(restart_syscall),
                     SCMP_SYS(membarrier),
                     SCMP_SYS(eventfd2),
                     SCMP_SYS(poll),
                     SCMP_SYS(ppoll)})
        allow(call);
    // abort() and raise() signal only the calling process.
    ok = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                          SCMP_A0(SCMP_CMP_EQ, unsigned(getpid()))) == 0 &&
         ok;
    // New threads, never new processes: clone only with CLONE_THREAD. glibc falls back from
    // clone3, whose flags a filter cannot see, to clone.
    ok = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                          SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
         ok;
    refuse(SCMP_SYS(clone3), ENOSYS);
    if constexpr (kAddressSanitizer) {
        // What AddressSanitizer's allocator, unwinder and reports ask for; only in that build.
        // Its unwinder tests whether memory is readable by writing it into a pipe of its own.
        for (int call :
             {SCMP_SYS(getrlimit), SCMP_SYS(prlimit64), SCMP_SYS(uname), SCMP_SYS(mincore),
              SCMP_SYS(sched_getparam), SCMP_SYS(getppid), SCMP_SYS(pipe2), SCMP_SYS(write)})
            allow(call);
    }
    // Writing only to the parent and to stderr; memfds are filled through mappings.
    for (int fd : {channel, STDERR_FILENO}) {
        allowOnFd(SCMP_SYS(write), fd);
        allowOnFd(SCMP_SYS(writev), fd);
    }
    allowOnFd(SCMP_SYS(sendmsg), channel);
    allowOnFd(SCMP_SYS(recvmsg), channel);
    // Libraries that look for a file on the way get "no access" instead of the end. Where
    // Landlock decides which files may be read, opens for reading go to it, and so do the
    // questions whether a file could be read (fontconfig asks before a font is used), which tell
    // no more than fstatat() does.
    auto allowOnly = [&](int call, unsigned argument, unsigned refused) {
        const scmp_arg_cmp none{argument, SCMP_CMP_MASKED_EQ, refused, 0};
        ok = seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, 1, &none) == 0 && ok;
        for (unsigned flag = 1; flag != 0; flag <<= 1) {
            if (!(refused & flag)) continue;
            const scmp_arg_cmp some{argument, SCMP_CMP_MASKED_EQ, flag, flag};
            ok = seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EACCES), call, 1, &some) == 0 && ok;
        }
    };
    if (readOnlyOpens) {
        allowOnly(SCMP_SYS(open), 1, kNotReadOnly);
        allowOnly(SCMP_SYS(openat), 2, kNotReadOnly);
        allowOnly(SCMP_SYS(access), 1, W_OK | X_OK);
        allowOnly(SCMP_SYS(faccessat), 2, W_OK | X_OK);
        allowOnly(SCMP_SYS(faccessat2), 2, W_OK | X_OK);
    } else {
        for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(access), SCMP_SYS(faccessat),
                         SCMP_SYS(faccessat2)})
            refuse(call, EACCES);
    }
    for (int call : {SCMP_SYS(openat2), SCMP_SYS(creat), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
                     SCMP_SYS(prctl)})
        refuse(call, EACCES);

    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

}  // namespace

Layers lockDown(int channel, FileLayers only, long long roomBytes,
                const std::vector<std::string>& readable) {
    Layers layers;
    layers.noNewPrivs = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    layers.limits = setLimits(roomBytes);
    layers.landlockAbi =
        layers.noNewPrivs && only.landlock ? restrictLandlock(readable, layers.readableFolders) : 0;
    layers.seccomp = layers.noNewPrivs && only.seccomp &&
                     installSeccomp(channel, layers.landlockAbi > 0 && layers.readableFolders > 0);
    return layers;
}

}  // namespace quorvane::sandbox
