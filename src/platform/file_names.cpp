/*
 * Converts between raw file name bytes and QString, and opens or stats files by the same bytes.
 * Decoding tries a whole UTF-8 sequence at each position and falls back to escaping a single byte;
 * encoding walks the UTF-16 units and undoes both. The file functions encode their path first,
 * then call POSIX directly, so Qt's own name encoding never touches it. No state is kept between
 * calls.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace quorvane::file_names {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(uchar byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of bytes[0, size), with its code
// point, or 0 when there is none: no overlong form, no surrogate, nothing above U+10FFFF.
int sequenceAt(const uchar* bytes, qsizetype size, char32_t& codePoint) {
    // Reads the first byte unchecked, so size must be at least 1; the loop in fromLocalBytes
    // ensures that.
    const uchar lead = bytes[0];
    int length = 0;
    uchar low = 0x80;  // the range of the second byte, narrower after some leads
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // below U+0800 would be overlong
        if (lead == 0xED) high = 0x9F;  // U+D800-U+DFFF are surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // below U+10000 would be overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first so that bytes[1] is read only when it exists. On a 0 return
    // codePoint may hold a partial value, so callers must check the length before using it.
    if (size < length || bytes[1] < low || bytes[1] > high) return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i])) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    return length;
}

// Does not reject surrogates; toLocalBytes replaces lone ones before calling.
void appendUtf8(QByteArray& bytes, char32_t codePoint) {
    if (codePoint < 0x80) {
        bytes += char(codePoint);
    } else if (codePoint < 0x800) {
        bytes += char(0xC0 | (codePoint >> 6));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += char(0xE0 | (codePoint >> 12));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else {
        bytes += char(0xF0 | (codePoint >> 18));
        bytes += char(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    }
}

// The bytes of path for the system calls; empty for a path that names no file.
QByteArray systemName(const QString& path) {
    const QByteArray bytes = toLocalBytes(path);
    // A NUL would end the C string early, and the system call would reach a different, shorter
    // name.
    return bytes.contains('\0') ? QByteArray() : bytes;
}

bool statOf(const QString& path, struct stat& status) {
    const QByteArray name = systemName(path);
    return !name.isEmpty() && ::stat(name.constData(), &status) == 0;
}

}  // namespace

QString fromLocalBytes(QByteArrayView bytes) {
    // At most one UTF-16 unit per byte: a 4-byte sequence gives two.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype units = 0;
    for (qsizetype i = 0; i < size;) {
        const uchar byte = in[i];
        if (byte < 0x80) {
            out[units++] = byte;
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = sequenceAt(in + i, size - i, codePoint);
        if (length == 0) {
            // Only one byte is consumed, so the bytes after a broken sequence are tried afresh: E2
            // 82 41 gives U+DCE2, U+DC82, "A".
            out[units++] = char16_t(kEscapeBase + byte);
            ++i;
        } else if (codePoint < 0x10000) {
            out[units++] = char16_t(codePoint);
            i += length;
        } else {
            out[units++] = QChar::highSurrogate(codePoint);
            out[units++] = QChar::lowSurrogate(codePoint);
            i += length;
        }
    }
    // Multi-byte sequences fill fewer units than they have bytes, so the unwritten tail is cut
    // off.
    text.truncate(units);
    return text;
}

QByteArray toLocalBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // Skips the low half, which could otherwise pass for an escape: U+10080 is D800 DC80,
            // and DC80 alone would add a stray byte 0x80.
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, kReplacement);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool openForReading(QFile& file, const QString& path) {
    if (file.isOpen()) {
        errno = EBUSY;
        return false;
    }
    const QByteArray name = systemName(path);
    if (name.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    int fd = -1;
    // A signal can interrupt open before it finishes; that is no failure of the file, so it is
    // tried again.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // With AutoCloseHandle the file owns the descriptor once this succeeds; until then it must be
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EIO;
        return false;
    }
    return true;
}

bool fileExists(const QString& path) {
    struct stat status {};
    // Also false when stat fails for another reason, such as a parent folder that may not be
    // searched.
    return statOf(path, status);
}

bool isRegularFile(const QString& path) {
    struct stat status {};
    return statOf(path, status) && S_ISREG(status.st_mode);
}

}  // namespace quorvane::file_names
