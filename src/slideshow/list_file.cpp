#include "slideshow/list_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/errors.h"

namespace quorvane::list_file {

QByteArray encode(const QStringList& entries) {
    QByteArray bytes;
    for (const QString& entry : entries) bytes += entry.toLocal8Bit() + "\r\n";
    return bytes;
}

QStringList decode(const QByteArray& bytes) {
    QStringList entries;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) end = bytes.size();
        if (end > start && end < bytes.size() && bytes[end - 1] == '\r') --end;
        entries << QString::fromLocal8Bit(bytes.mid(start, end - start));
        start = next;
    }
    return entries;
}

void write(const QString& path, const QStringList& entries) {
    // A name with a NUL in it (the result of a multiple selection) names no file.
    if (path.isEmpty() || path.contains(QChar(0)))
        raise(err::kFileAccess, "Path/File access error");
    QSaveFile file(path);
    // In a folder where no new file can be made, an existing writable file is written in place.
    file.setDirectWriteFallback(true);
    // Unbuffered, so a short write (a full disk) shows in write()'s count: Qt 6.4's commit()
    // does not notice one that happens while it flushes a buffer, and would keep a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        raise(err::kFileAccess, "Path/File access error: " + file.errorString());
    const QByteArray bytes = encode(entries);
    if (file.write(bytes) != bytes.size() || !file.commit())
        raise(err::kFileAccess, "Path/File access error: " + file.errorString());
}

QStringList read(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0)) || !QFileInfo(path).isFile())
        raise(err::kFileNotFound, "File not found: " + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(err::kFileAccess, "Path/File access error: " + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(err::kFileAccess, "Path/File access error: " + file.errorString());
    return decode(bytes);
}

}  // namespace quorvane::list_file
