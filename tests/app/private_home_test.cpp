// The test programs run in a private home (support/test_main): HOME and the XDG folders lie in
// one fresh temporary folder, not in the home of the user who runs the tests.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace quorvane {
namespace {

TEST(PrivateHomeTest, HomeAndTheXdgFoldersLieInOneTemporaryFolderOfTheirOwn) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString usersHome = QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath();
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    const QString root = QFileInfo(home).canonicalPath();
    EXPECT_TRUE(root.startsWith(QDir(QDir::tempPath()).canonicalPath() + '/'))
        << root.toStdString();

    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(variable);
        const QFileInfo folder(qEnvironmentVariable(variable));
        ASSERT_TRUE(folder.isDir()) << folder.filePath().toStdString();
        const QString path = folder.canonicalFilePath();
        EXPECT_TRUE(path.startsWith(root + '/')) << path.toStdString();
        EXPECT_FALSE(path == usersHome || path.startsWith(usersHome + '/')) << path.toStdString();
    }
}

TEST(PrivateHomeTest, TheRuntimeFolderIsTheUsersAlone) {
    struct stat status {};
    ASSERT_EQ(stat(qgetenv("XDG_RUNTIME_DIR").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, getuid());
}

}  // namespace
}  // namespace quorvane
