#pragma once
// A private home for a test program: HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR (mode 0700) point into one fresh temporary folder, so nothing of the user who
// runs the tests is read and nothing is left in their home. The folder goes with the object.

#include <QString>
#include <QTemporaryDir>

namespace quorvane::testing {

class PrivateHome {
public:
    PrivateHome();  // sets the variables; call before QApplication is built
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString path() const { return root_.path(); }

private:
    QTemporaryDir root_;
    qint64 owner_;  // the process that made the folder: a forked child leaves it alone
};

}  // namespace quorvane::testing
