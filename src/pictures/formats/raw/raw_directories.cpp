/*
 * Walks the directories of a TIFF-structured file until one of them carries a mark of camera raw
 * data. The byte order and the first offset come from the header; the main chain is followed to
 * its end, then the sub-directories collected on the way, newest first. The search ends at the
 * first mark, or with false when nothing is left or the limit is reached. Short or missing data
 * gives empty results, not errors.
 */
#include "pictures/formats/raw/raw_directories.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace quorvane::pictures::raw {

namespace {

constexpr quint16 kCompression = 259;
constexpr quint16 kPhotometric = 262;
constexpr quint16 kSubIfds = 330;
constexpr quint16 kDngVersion = 50706;

constexpr quint32 kCfa = 32803;        // PhotometricInterpretation: colour filter array
constexpr quint32 kLinearRaw = 34892;  // PhotometricInterpretation: DNG's linear raw
// Compressions of camera makers that no TIFF reader knows: Sony's ARW, Nikon's NEF, Pentax.
constexpr quint32 kMakerCompressions[] = {32767, 34713, 65535};

constexpr int kMaxDirectories = 16;  // first directories and their sub-directories looked at
// A directory claiming more entries is treated as empty, which bounds one read to 512 * 12 + 4 =
// 6148 bytes.
constexpr int kMaxEntries = 512;

class Reader {
public:
    explicit Reader(QIODevice& device) : device_(device) {}

    bool start() {
        const QByteArray head = at(0, 8);
        if (head.size() < 8) return false;
        little_ = head[0] == 'I';
        first_ = number(head, 4, 4);
        return true;
    }
    quint32 first() const { return first_; }

    // The bytes at `offset`, fewer at the end of the file.
    QByteArray at(qint64 offset, qint64 count) {
        if (!device_.seek(offset)) return {};
        return device_.read(count);
    }

    quint32 number(const QByteArray& bytes, int from, int size) const {
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            // Plain char may be signed, and 0x80 would then widen to 0xFFFFFF80 and spoil the
            // higher bits. The bytes 01 03 give 259 in big-endian order and 769 in little-endian.
            const auto byte = quint32(static_cast<unsigned char>(bytes[from + i]));
            value |= little_ ? byte << (8 * i) : byte << (8 * (size - 1 - i));
        }
        return value;
    }

private:
    QIODevice& device_;
    bool little_ = true;
    quint32 first_ = 0;
};

struct Directory {
    bool raw = false;              // what the entries say of the data
    std::vector<quint32> subIfds;  // the offsets of its sub-directories
    quint32 next = 0;              // the next directory's offset; 0 after the last
};

// The value of an entry of one SHORT or LONG.
quint32 single(const Reader& reader, const QByteArray& entry) {
    const quint32 type = reader.number(entry, 2, 2);
    // A SHORT fills only the first two of the value field's four bytes. Read as four, 32803 in a
    // big-endian file (80 23 00 00) would become 0x80230000 and match nothing.
    return type == 3 ? reader.number(entry, 8, 2) : reader.number(entry, 8, 4);
}

Directory readDirectory(Reader& reader, quint32 offset) {
    Directory directory;
    const QByteArray countBytes = reader.at(offset, 2);
    if (countBytes.size() < 2) return directory;
    const int count = int(reader.number(countBytes, 0, 2));
    if (count == 0 || count > kMaxEntries) return directory;
    // Entries take 12 bytes each and the next directory's offset the 4 after them, so 10 entries
    // ask for 124 bytes.
    const QByteArray entries = reader.at(offset + 2, qint64(count) * 12 + 4);
    const int got = int(entries.size() / 12);
    for (int i = 0; i < std::min(count, got); ++i) {
        const QByteArray entry = entries.mid(i * 12, 12);
        const quint32 tag = reader.number(entry, 0, 2);
        if (tag == kDngVersion) directory.raw = true;
        if (tag == kPhotometric) {
            const quint32 value = single(reader, entry);
            if (value == kCfa || value == kLinearRaw) directory.raw = true;
        }
        if (tag == kCompression)
            for (const quint32 maker : kMakerCompressions)
                if (single(reader, entry) == maker) directory.raw = true;
        if (tag == kSubIfds) {
            const quint32 n = std::min<quint32>(reader.number(entry, 4, 4), kMaxDirectories);
            // A single offset sits in the value field itself; with more, the field holds the
            // position of their list.
            if (n == 1) {
                directory.subIfds.push_back(reader.number(entry, 8, 4));
            } else if (n > 1) {
                const QByteArray list = reader.at(reader.number(entry, 8, 4), qint64(n) * 4);
                for (int k = 0; k + 4 <= list.size(); k += 4)
                    directory.subIfds.push_back(reader.number(list, k, 4));
            }
        }
    }
    if (got == count && entries.size() >= qint64(count) * 12 + 4)
        directory.next = reader.number(entries, count * 12, 4);
    return directory;
}

}  // namespace

bool holdsCameraRaw(QIODevice& device) {
    Reader reader(device);
    if (!reader.start()) return false;
    std::vector<quint32> pending;
    std::vector<quint32> seen;
    quint32 chain = reader.first();
    int looked = 0;
    while ((chain != 0 || !pending.empty()) && looked < kMaxDirectories) {
        quint32 offset = chain;
        if (offset == 0) {
            offset = pending.back();
            pending.pop_back();
        }
        // Repeats do not count as looked at, yet the loop still ends: each one either closes the
        // chain or has already left pending.
        if (std::find(seen.begin(), seen.end(), offset) != seen.end()) {  // a loop
            if (offset == chain) chain = 0;
            continue;
        }
        seen.push_back(offset);
        ++looked;
        const Directory directory = readDirectory(reader, offset);
        if (directory.raw) return true;
        pending.insert(pending.end(), directory.subIfds.begin(), directory.subIfds.end());
        // Only the main chain is followed through next; a sub-directory's own next offset is not
        // taken up.
        if (offset == chain) chain = directory.next;
    }
    return false;
}

}  // namespace quorvane::pictures::raw
