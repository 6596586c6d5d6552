// The slideshow list-file reader over any bytes: a list of entries, never a crash; each entry is
// its line without the line end, and is written back as that line's very bytes and CR LF;
// writing those entries and reading them back gives them again, through the codec and through a
// real file written and read as the slideshow window does.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_names.h"
#include "slideshow/list_file.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "list_file_fuzz: %s\n", what);
    std::abort();
}

QString listPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const QString dir = QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
    listPath = dir + QStringLiteral("/quorvane-list-fuzz-%1.dia").arg(app.applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = list_file::decode(bytes);

    // One entry per line, each the line's characters before its LF or CR LF: as many as there
    // are line ends, and one more for a last line without.
    QByteArrayList lines = bytes.split('\n');
    if (bytes.isEmpty() || bytes.endsWith('\n')) lines.removeLast();
    check(entries.size() == lines.size(), "not one entry per line");
    QByteArray lineBytes;  // each line's bytes before its line end, each followed by CR LF
    for (qsizetype i = 0; i < std::min(entries.size(), lines.size()); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r') && (i + 1 < lines.size() || bytes.endsWith('\n'))) line.chop(1);
        check(entries[i] == file_names::fromLocalBytes(line), "an entry is not its line");
        lineBytes += line + "\r\n";
    }

    const QByteArray written = list_file::encode(entries);
    check(written == lineBytes, "entries were not written back as the bytes of their lines");
    check(list_file::decode(written) == entries, "entries written and read back differ");
    check(list_file::encode(list_file::decode(written)) == written, "writing is not stable");

    // Every 16th input also through a real file, as Command4 and Command5 do. A file with a NUL
    // byte among its first bytes is no list file: reading it refuses it whole (321).
    if (size % 16 == 0) {
        const bool text = !written.left(list_file::kTextCheckBytes).contains('\0') &&
                          written.size() <= list_file::kMaxFileBytes;
        try {
            list_file::write(listPath, entries);
            check(list_file::read(listPath) == entries, "the file read back differs");
            check(text, "a file that is no text was read as a list");
        } catch (const VbError& error) {
            check(!text && error.number() == err::kInvalidFileFormat,
                  "the list file could not be written or read");
        }
    }
    return 0;
}
