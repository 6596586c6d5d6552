// The slideshow list-file reader over any bytes: a list of entries, never a crash; entries hold
// no line end; writing those entries and reading them back gives them again, through the codec
// and through a real file written and read as the slideshow window does.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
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

    // One entry per line: as many as there are line ends, and one more for a last line without.
    const qsizetype lines = bytes.count('\n') + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1);
    check(entries.size() == lines, "not one entry per line");
    for (const QString& entry : entries) check(!entry.contains(u'\n'), "an entry holds a line end");

    const QByteArray written = list_file::encode(entries);
    check(list_file::decode(written) == entries, "entries written and read back differ");
    check(list_file::encode(list_file::decode(written)) == written, "writing is not stable");

    // Every 16th input also through a real file, as Command4 and Command5 do.
    if (size % 16 == 0) {
        try {
            list_file::write(listPath, entries);
            check(list_file::read(listPath) == entries, "the file read back differs");
        } catch (const VbError&) {
            check(false, "the list file could not be written or read");
        }
    }
    return 0;
}
