/*
 * Finds the ICC profile by walking the boxes of the file without decoding the picture. nextBox
 * reads one box header and leaves the device at the contents; jp2Profile then either goes into the
 * box or seeks to its end, so the device position carries the walk from step to step. Boxes inside
 * the header box are bounded by its end, not by the file's.
 */
#include "pictures/formats/jp2/jp2_profile.h"

#include <optional>

namespace quorvane::pictures {

namespace {

// No real profile comes near this; a larger box is not read.
constexpr qint64 kMaxProfileBytes = qint64(16) << 20;

struct Box {
    QByteArray type;
    qint64 content = 0;  // where its contents start
    qint64 end = 0;
};

std::optional<quint64> bigEndian(const QByteArray& bytes) {
    quint64 value = 0;
    for (char byte : bytes) value = value << 8 | quint8(byte);
    return value;
}

// The box at the device's position, which lies within `limit`.
std::optional<Box> nextBox(QIODevice& device, qint64 limit) {
    const qint64 start = device.pos();
    const QByteArray head = device.read(8);
    if (head.size() != 8) return std::nullopt;
    Box box{head.mid(4, 4), start + 8, 0};
    quint64 length = *bigEndian(head.left(4));
    // A length of 1 means the real one follows in 8 more bytes, and 0 means the box runs to the
    // limit.
    if (length == 1) {
        const QByteArray wide = device.read(8);
        if (wide.size() != 8) return std::nullopt;
        length = *bigEndian(wide);
        box.content += 8;
    } else if (length == 0) {
        length = quint64(limit - start);
    }
    // The length counts the box's own header, so it must be at least 8, or 16 in the wide form.
    // This keeps every step moving forward and inside the enclosing box.
    if (length < quint64(box.content - start) || length > quint64(limit - start))
        return std::nullopt;
    box.end = start + qint64(length);
    return box;
}

}  // namespace

QByteArray jp2Profile(QIODevice& device) {
    const qint64 size = device.size();
    while (std::optional<Box> box = nextBox(device, size)) {
        if (box->type == "jp2c") return {};  // the header box comes before the codestream
        if (box->type == "jp2h") {
            while (device.pos() < box->end) {
                const std::optional<Box> inner = nextBox(device, box->end);
                if (!inner) return {};
                if (inner->type == "colr" && inner->end - inner->content > 3 &&
                    inner->end - inner->content - 3 <= kMaxProfileBytes) {
                    // Three bytes precede the profile, the method being the first, which is why 3
                    // is taken off the length.
                    const QByteArray method = device.read(3);
                    if (method.size() == 3 && (method[0] == 2 || method[0] == 3))
                        return device.read(inner->end - inner->content - 3);
                }
                // Seeking from the recorded end works however much of the box was read, including
                // the three bytes above.
                if (!device.seek(inner->end)) return {};
            }
            return {};
        }
        if (!device.seek(box->end)) return {};
    }
    return {};
}

}  // namespace quorvane::pictures
