/*
 * Builds a temporary folder tree and points the process's environment variables into it. The
 * constructor ends the program if it cannot do so, so tests never run on with the real home.
 */
#include "support/private_home.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace quorvane::testing {

PrivateHome::PrivateHome() : root_(QDir::tempPath() + "/quorvane-home-XXXXXX"), owner_(getpid()) {
    if (!root_.isValid()) {
        std::fprintf(stderr, "no private home: %s\n", qPrintable(root_.errorString()));
        std::exit(1);
    }
    // A forked child inherits a copy of this object; automatic removal would let it delete the
    // folder under its parent.
    root_.setAutoRemove(false);  // removed by the destructor, in the owning process only
    const QDir root(root_.path());
    const struct {
        const char* variable;
        const char* folder;
    } places[] = {{"HOME", "home"},
                  {"XDG_CONFIG_HOME", "home/.config"},
                  {"XDG_CACHE_HOME", "home/.cache"},
                  {"XDG_DATA_HOME", "home/.local/share"},
                  {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& place : places) {
        const QString folder = root.filePath(place.folder);
        if (!root.mkpath(place.folder)) {
            std::fprintf(stderr, "no private home: cannot make %s\n", qPrintable(folder));
            std::exit(1);
        }
        // Programs started afterwards inherit these values. They are not restored on destruction,
        // so the object should outlive whatever uses them.
        qputenv(place.variable, QFile::encodeName(folder));
    }
    // The runtime folder must be the user's alone, or Qt warns and looks elsewhere.
    QFile::setPermissions(root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PrivateHome::~PrivateHome() {
    if (getpid() == owner_) root_.remove();
}

}  // namespace quorvane::testing
