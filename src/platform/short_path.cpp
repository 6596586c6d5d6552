/*
 * Resolves an existing path to its absolute form and copies it with a closing NUL into the
 * caller's buffer, or reports the room needed.
 */
#include "platform/short_path.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstring>

namespace quorvane {

quint32 FileSystemShortPath::getShortPathName(const QByteArray& longPath, QByteArray& buffer,
                                              quint32 bufferLength) {
    // The path is a C string on the original interface: it ends at its first NUL.
    const qsizetype nul = longPath.indexOf('\0');
    const QString path = QString::fromLocal8Bit(nul < 0 ? longPath : longPath.left(nul));
    if (path.isEmpty()) return 0;
    const QFileInfo info(path);
    if (!info.exists()) return 0;

    const QByteArray shortPath = info.absoluteFilePath().toLocal8Bit();
    // The NUL counts: "/tmp/a" needs 7 bytes, so capacity 6 returns 7 and capacity 7 returns 6.
    const auto needed = quint32(shortPath.size() + 1);
    // A bufferLength above the real size must not let the copy run past buffer.
    const auto capacity = std::min<qsizetype>(bufferLength, buffer.size());
    if (needed > capacity) return needed;
    std::memcpy(buffer.data(), shortPath.constData(), shortPath.size());
    buffer[shortPath.size()] = '\0';
    return needed - 1;
}

std::unique_ptr<ShortPathLookup> makeShortPathLookup() {
    return std::make_unique<FileSystemShortPath>();
}

}  // namespace quorvane
