#include "slideshow/list_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file_names.h"

namespace quorvane::list_file {

QByteArray encode(const QStringList& entries) {
    QByteArray bytes;
    for (const QString& entry : entries) bytes += file_names::toLocalBytes(entry) + "\r\n";
    return bytes;
}

namespace {

// The entry of one line as read, with its line end if it has one: LF, or CR LF.
QString entryOf(QByteArray line) {
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
    }
    return file_names::fromLocalBytes(line);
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

namespace {

// Why a list could not be saved, in German, from the failing call's errno.
QString saveFailureReason(const QString& path, int error, const QString& systemText) {
    if (QFileInfo(path).isDir()) return QStringLiteral("Unter diesem Namen gibt es einen Ordner.");
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("Keine Berechtigung, an diesem Ort zu schreiben.");
        case EROFS:
            return QStringLiteral("Der Datenträger ist schreibgeschützt.");
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return QStringLiteral("Auf dem Datenträger ist nicht genug Platz.");
        case ENOENT:
            return QStringLiteral("Den Ordner gibt es nicht.");
        default:
            return systemText;
    }
}

// Not larger than a list file can be, and no NUL byte among its first bytes.
bool looksLikeText(QFile& file) {
    if (file.size() > kMaxFileBytes) return false;
    return !file.peek(kTextCheckBytes).contains('\0');
}

}  // namespace

void write(const QString& path, const QStringList& entries) {
    // A name with a NUL in it (the result of a multiple selection) names no file.
    // QSaveFile names the file as Qt does, which cannot give an escaped byte of a name read from
    // the system: such a name would be another file's.
    if (path.isEmpty() || path.contains(QChar(0)) ||
        QFile::encodeName(path) != file_names::toLocalBytes(path))
        raise(err::kFileAccess, QStringLiteral("Der Name ist kein Dateiname."));
    // The list goes to a new file beside the old one, which replaces it only when all is written.
    // Where no such file can be made, the save fails: writing the old file in place would cut it
    // on the way, and for good when the disk is full.
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows in write()'s count: Qt 6.4's commit()
    // does not notice one that happens while it flushes a buffer, and would keep a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        raise(err::kFileAccess, saveFailureReason(path, error, file.errorString()));
    }
    const QByteArray bytes = encode(entries);
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        raise(err::kFileAccess, saveFailureReason(path, error, file.errorString()));
    }
    if (!file.commit()) {
        const int error = errno;
        raise(err::kFileAccess, saveFailureReason(path, error, file.errorString()));
    }
}

void read(const QString& path, const std::function<void(const QString&)>& addEntry) {
    // By the name's exact bytes, as its entries are.
    if (!file_names::isRegularFile(path)) raise(err::kFileNotFound, "File not found: " + path);
    QFile file;
    if (!file_names::openForReading(file, path))
        raise(err::kFileAccess, "Path/File access error: " + qt_error_string(errno));
    if (!looksLikeText(file)) raise(err::kInvalidFileFormat, "Invalid file format");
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
