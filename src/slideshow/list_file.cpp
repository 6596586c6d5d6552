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

namespace {

// The entry of one line as read, with its line end if it has one: LF, or CR LF.
QString entryOf(QByteArray line) {
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
    }
    return QString::fromLocal8Bit(line);
}

}  // namespace

QStringList decode(const QByteArray& bytes) {
    QStringList entries;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        entries << entryOf(bytes.mid(start, next - start));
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

void read(const QString& path, const std::function<void(const QString&)>& addEntry) {
    if (path.isEmpty() || path.contains(QChar(0)) || !QFileInfo(path).isFile())
        raise(err::kFileNotFound, "File not found: " + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(err::kFileAccess, "Path/File access error: " + file.errorString());
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError)
            raise(err::kFileAccess, "Path/File access error: " + file.errorString());
        if (line.isEmpty()) break;  // the file became shorter while it was read
        addEntry(entryOf(line));
    }
}

QStringList read(const QString& path) {
    QStringList entries;
    read(path, [&entries](const QString& entry) { entries << entry; });
    return entries;
}

}  // namespace quorvane::list_file
