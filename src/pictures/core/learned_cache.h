#pragma once
// What a decoder learned of a file on one pass (where its rows can be resumed, say), kept for
// later requests on the same file in this process. A decoding worker lives for many requests;
// the full view asks it for one region after another of the same picture. A file is known by its
// identity (device, inode, size, modification and change times of its descriptor), so a file
// that was changed or replaced is never taken for the one learned. The cache keeps a few entries
// of bounded size, dropping the least recently used first. Safe to use from any thread.

#include <sys/types.h>

#include <QIODevice>
#include <cstddef>
#include <memory>
#include <optional>

namespace quorvane::pictures::learned_cache {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0, modifiedNanoseconds = 0;
    long long changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a device reads: a QFileDevice's descriptor. None for another device
// (a buffer) or when the descriptor cannot be asked.
std::optional<FileIdentity> identityOf(QIODevice& device);

// Something learned, with the memory it takes.
class Learned {
public:
    virtual ~Learned() = default;
    virtual size_t bytes() const = 0;
};

constexpr int kEntries = 4;
constexpr size_t kMaxBytes = size_t(8) << 20;

// What was kept of the file as `kind` ("png", ...), or null.
std::shared_ptr<const Learned> find(const FileIdentity& file, const char* kind);

// Keeps `learned` for the file as `kind`, in place of what was kept before. Something larger
// than kMaxBytes is not kept.
void keep(const FileIdentity& file, const char* kind, std::shared_ptr<const Learned> learned);

// Forgets everything. For tests.
void clear();

}  // namespace quorvane::pictures::learned_cache
