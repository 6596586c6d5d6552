/*
 * Starts programs detached from this process and tests for visible files.
 */
#include "platform/program_starter.h"

#include <QFileInfo>
#include <QProcess>

namespace quorvane {

bool ProcessStarter::start(const QString& program) {
    if (program.isEmpty()) return false;
    // The separate, empty argument list keeps blanks in the path from splitting it.
    return QProcess::startDetached(program, {});
}

bool fileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

}  // namespace quorvane
