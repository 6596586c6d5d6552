#pragma once
// Slideshow list files (".dia"): one entry per line in the locale's 8-bit encoding, every line
// ended by CR LF, no header, no quoting. An empty list is an empty file. Bytes that are not valid
// in that encoding are kept as escapes (platform/file_names.h), so an entry read from a file is
// written back with the bytes it had.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace quorvane::list_file {

// Each entry followed by CR LF.
QByteArray encode(const QStringList& entries);

// One entry per line: the characters before the line end, which is LF with or without a CR
// before it. An empty line is an empty entry; a last line without line end is still an entry;
// a final line end adds no empty entry after it.
QStringList decode(const QByteArray& bytes);

// A list file is text: one larger than this, or with a NUL byte among its first bytes, is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
constexpr qint64 kTextCheckBytes = 64 * 1024;

// Writes the file at path, which must be a name Qt can give the system (no escaped bytes); an
// existing file is replaced only once the whole list is written, so a failure on the way leaves it
// as it was. Where no new file can be made beside it (a read-only folder, a full disk), the save
// fails and the old file stays byte for byte. Throws VbError 75 when it cannot be written, with the
// reason in German as its description.
void write(const QString& path, const QStringList& entries);

// Reads the file at path line by line and hands each entry to addEntry as soon as its line is
// read, so memory follows the entries, not the file. Throws VbError 53 for a missing file, 75 for
// one that cannot be opened or read, 321 for one that is no text (see above) before anything is
// handed on; entries handed on before a read failure stay handed on.
void read(const QString& path, const std::function<void(const QString&)>& addEntry);

// All entries of the file at path, with the failures of read() above.
QStringList read(const QString& path);

}  // namespace quorvane::list_file
