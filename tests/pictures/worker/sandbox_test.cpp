// Each of the lock-down's two file layers alone keeps a hostile decoder (the qvhostile test
// plugin) away from files: seccomp on a kernel without Landlock, and Landlock without seccomp;
// folders given to read (the fonts) open only under Landlock.
// The decoder runs as in a worker: its plugin loaded and its picture's descriptor handed over
// before the lock-down, in a process of its own (a death test's), since lock-down is for good.
#include "pictures/worker/sandbox.h"

#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::writeBytes;

bool kernelHasLandlock() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// Exit codes of the locked-down process.
constexpr int kRefused = 0;
constexpr int kAttackWorked = 1;
constexpr int kNotSetUp = 2;
constexpr int kWrongLayers = 3;

// Decodes the hostile picture `file` after locking down with `only`; ends the process with
// what came of it, without destructors or exit handlers that could reach for files.
[[noreturn]] void decodeLockedDown(const QString& file, sandbox::FileLayers only,
                                   const std::vector<std::string>& readable = {}) {
    QFile picture(file);
    int channel[2];
    if (!picture.open(QIODevice::ReadOnly) ||
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0)
        std::_Exit(kNotSetUp);
    QImageReader reader(&picture, "qvhostile");
    if (!reader.canRead()) std::_Exit(kNotSetUp);  // the plugin is loaded from here on

    const sandbox::Layers layers = sandbox::lockDown(channel[0], only, 0, readable);
    if (!layers.noNewPrivs || (layers.landlockAbi > 0) != only.landlock ||
        layers.seccomp != only.seccomp)
        std::_Exit(kWrongLayers);
    QImage image;
    std::_Exit(reader.read(&image) ? kAttackWorked : kRefused);
}

TEST(SandboxLayers, EachFileLayerAloneStopsReadingAndCreatingFiles) {
    // The locked-down process is a fork of this one, so that it sees the files made here.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("qvhostile"))
        << "the test plugin is on QT_PLUGIN_PATH";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(QStringLiteral("home/.ssh/id_secret"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/.ssh")));
    ASSERT_TRUE(writeBytes(secret, "key material\n"));
    const QString created = dir.filePath(QStringLiteral("home/created-by-decoder"));

    const struct {
        const char* name;
        sandbox::FileLayers only;
    } layers[] = {
        {"seccomp without Landlock", {.landlock = false, .seccomp = true}},
        {"Landlock without seccomp", {.landlock = true, .seccomp = false}},
    };
    const std::pair<const char*, QString> attacks[] = {{"read", secret}, {"create", created}};
    for (const auto& layer : layers) {
        if (layer.only.landlock && !kernelHasLandlock()) continue;  // told below
        for (const auto& [attack, target] : attacks) {
            SCOPED_TRACE(std::string(attack) + " under " + layer.name);
            const QString file = dir.filePath(QStringLiteral("%1.qvh").arg(attack));
            ASSERT_TRUE(
                writeBytes(file, QByteArray("QVHOSTILE ") + attack + ' ' + target.toUtf8()));
            EXPECT_EXIT(decodeLockedDown(file, layer.only), ::testing::ExitedWithCode(kRefused),
                        "");
            EXPECT_FALSE(QFile::exists(created));
        }
    }
    if (!kernelHasLandlock()) GTEST_SKIP() << "this kernel has no Landlock to test alone";
}

// Folders to read (the fonts) open only where Landlock decides what may be read: with seccomp
// alone every open stays refused, and with Landlock alone only what lies beneath them is read.
TEST(SandboxLayers, FoldersToReadOpenOnlyUnderLandlock) {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("qvhostile"))
        << "the test plugin is on QT_PLUGIN_PATH";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("fonts")));
    const QString font = dir.filePath(QStringLiteral("fonts/font.ttf"));
    const QString secret = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(writeBytes(font, "glyphs\n") && writeBytes(secret, "key material\n"));
    const std::vector<std::string> readable = {dir.filePath(QStringLiteral("fonts")).toStdString()};

    const struct {
        const char* name;
        sandbox::FileLayers only;
        QString target;
        int exit;
    } cases[] = {
        {"font under seccomp alone", {.landlock = false, .seccomp = true}, font, kRefused},
        {"font under both", {}, font, kAttackWorked},
        {"other file under both", {}, secret, kRefused},
        {"other file under Landlock alone", {.landlock = true, .seccomp = false}, secret, kRefused},
    };
    for (const auto& c : cases) {
        if (c.only.landlock && !kernelHasLandlock()) continue;  // told below
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("read.qvh"));
        ASSERT_TRUE(writeBytes(file, "QVHOSTILE read " + c.target.toUtf8()));
        EXPECT_EXIT(decodeLockedDown(file, c.only, readable), ::testing::ExitedWithCode(c.exit),
                    "");
    }
    if (!kernelHasLandlock()) GTEST_SKIP() << "this kernel has no Landlock to test with";
}

}  // namespace
}  // namespace quorvane
