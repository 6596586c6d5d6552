/*
 * Turns play and stop requests into text commands for the media interface. PlayMedia shortens the
 * path, opens it under an alias and starts it; from then on commands name only the alias. Each
 * command counts as carried out when its answer is 0.
 */
#include "media/module2.h"

#include "platform/errors.h"

namespace quorvane {
namespace {

constexpr quint32 kShortPathBufferLength = 255;

qint32 mciSendString(Platform& platform, const QString& command) {
    return platform.media->sendString(command.toLocal8Bit());
}

quint32 GetShortPathName(Platform& platform, const QString& longPath, QString& buffer,
                         quint32 bufferLength) {
    QByteArray buffer8 = buffer.toLocal8Bit();
    const quint32 result =
        platform.shortPath->getShortPathName(longPath.toLocal8Bit(), buffer8, bufferLength);
    buffer = QString::fromLocal8Bit(buffer8);  // all positions, not only those before the NUL
    return result;
}

}  // namespace

bool PlayMedia(Platform& platform, const QString& MediaPath, const QString& Alias) {
    bool result = false;
    // Filled with spaces, so that a NUL found below was put there by the call and marks the end of
    // the short path.
    QString buffer(kShortPathBufferLength, QChar(' '));
    if (GetShortPathName(platform, MediaPath, buffer, kShortPathBufferLength) == 0) return result;

    const qsizetype nul = buffer.indexOf(QChar(0));
    if (nul < 0) raise(err::kInvalidArgument);
    const QString shortPath = buffer.left(nul);

    if (mciSendString(platform, "open " + shortPath + " type MPEGVideo alias " + Alias) != 0)
        return result;
    result = mciSendString(platform, "play " + Alias + " from 0") == 0;
    return result;
}

void StopMedia(Platform& platform, const QString& Alias) {
    mciSendString(platform, "stop " + Alias);
    // Stopping alone would leave the alias taken, and the next open under the same name would be
    // refused.
    mciSendString(platform, "close " + Alias);
}

}  // namespace quorvane
