/*
 * Checks registry lookups against two sources: a hive in memory that each test fills itself, and
 * the one machineHive() builds from the programs found in given folders. Most lookups go through
 * read(), which opens a key, queries one value and closes the key again, handing back status,
 * type, size and data together. machinePath() builds on it for the one value the machine hive is
 * asked for.
 */
#include "platform/registry_hive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quorvane {
namespace {

using namespace reg;

constexpr quint32 kRead = KEY_QUERY_VALUE;

// Opens root\path, reads name into a buffer of bufferSize bytes and closes the key again.
struct Read {
    // Starts as something other than ERROR_SUCCESS, so a result that was not filled in cannot pass
    // for one.
    qint32 status = -1;
    quint32 type = 0;
    quint32 size = 0;
    QByteArray data;
};
Read read(RegistryHive& hive, qint32 root, const QByteArray& path, const QByteArray& name,
          quint32 bufferSize = 1024, quint32 access = kRead) {
    Read r;
    quint32 key = 0;
    r.status = hive.RegOpenKeyEx(root, path, 0, access, key);
    // No key was opened, so there is none to close.
    if (r.status != ERROR_SUCCESS) return r;
    r.data = QByteArray(bufferSize, '\0');
    // The size works both ways: it goes in as the room in the buffer and comes back as the size of
    // the data, or as the size needed when the buffer is too small.
    r.size = bufferSize;
    r.status = hive.RegQueryValueEx(key, name, r.type, r.data, r.size);
    // Closed even when the query failed; otherwise the count of open keys would not return to 0.
    EXPECT_EQ(hive.RegCloseKey(key), ERROR_SUCCESS);
    return r;
}

TEST(MemoryHive, KeysAndValueNamesMatchWhateverTheirCase) {
    MemoryHive hive;
    // The _qba literal keeps the NUL, so the stored value is 2 bytes long.
    hive.setValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", "Path", REG_SZ, "x\0"_qba);
    const Read r = read(hive, HKEY_LOCAL_MACHINE, "software\\VENDOR\\tool", "PATH");
    ASSERT_EQ(r.status, ERROR_SUCCESS);
    EXPECT_EQ(r.type, REG_SZ);
    EXPECT_EQ(r.size, 2u);
    EXPECT_EQ(r.data.left(2), "x\0"_qba);
}

TEST(MemoryHive, StatusesForWhatIsNotThere) {
    MemoryHive hive;
    hive.setValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", "Path", REG_SZ, "x");
    hive.denyAccess(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked");
    struct Case {
        const char* what;
        qint32 root;
        QByteArray path;
        QByteArray name;
        qint32 status;
    } cases[] = {
        {"key on the way down exists", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Path",
         ERROR_FILE_NOT_FOUND},
        {"missing key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "Path", ERROR_FILE_NOT_FOUND},
        {"same path below another root", HKEY_CURRENT_USER, "SOFTWARE\\Vendor\\Tool", "Path",
         ERROR_FILE_NOT_FOUND},
        {"missing value", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", "Other",
         ERROR_FILE_NOT_FOUND},
        {"refused key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", "Path", ERROR_ACCESS_DENIED},
        {"no root", 42, "SOFTWARE\\Vendor\\Tool", "Path", ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // read() passes on the status of the call that failed, so a missing key and a missing
        // value look alike here.
        EXPECT_EQ(read(hive, c.root, c.path, c.name).status, c.status) << c.what;
    }
    // Neither a refused open nor a failed query may leave a key behind.
    EXPECT_EQ(hive.openKeyCount(), 0);
}

TEST(MemoryHive, DataLongerThanTheBufferGivesMoreDataAndTheSizeNeeded) {
    MemoryHive hive;
    // One byte more than the first buffer holds, and exactly what the second one does.
    hive.setValue(HKEY_LOCAL_MACHINE, "K", "V", REG_BINARY, QByteArray(1025, 'a'));
    const Read over = read(hive, HKEY_LOCAL_MACHINE, "K", "V", 1024);
    EXPECT_EQ(over.status, ERROR_MORE_DATA);
    EXPECT_EQ(over.size, 1025u);
    // The buffer started as zeros, so a partial copy would show as letters "a".
    EXPECT_EQ(over.data, QByteArray(1024, '\0')) << "nothing is written";

    const Read fits = read(hive, HKEY_LOCAL_MACHINE, "K", "V", 1025);
    EXPECT_EQ(fits.status, ERROR_SUCCESS);
    EXPECT_EQ(fits.size, 1025u);
}

TEST(MemoryHive, QueryNeedsTheQueryRightAndAnOpenKey) {
    MemoryHive hive;
    hive.setValue(HKEY_LOCAL_MACHINE, "K", "V", REG_DWORD, "\x01\0\0\0"_qba);
    // The query right is the bit 0x1: 0x20000 lacks it, while 0x2003F contains it among others.
    EXPECT_EQ(read(hive, HKEY_LOCAL_MACHINE, "K", "V", 1024, 0x20000).status, ERROR_ACCESS_DENIED);
    EXPECT_EQ(read(hive, HKEY_LOCAL_MACHINE, "K", "V", 1024, 0x2003F).status, ERROR_SUCCESS);

    quint32 key = 0;
    ASSERT_EQ(hive.RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", 0, kRead, key), ERROR_SUCCESS);
    EXPECT_EQ(hive.RegCloseKey(key), ERROR_SUCCESS);
    QByteArray data(16, '\0');
    quint32 type = 0, size = 16;
    // The number is still in the variable, but it stopped being a handle when the key was closed.
    EXPECT_EQ(hive.RegQueryValueEx(key, "V", type, data, size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(hive.RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// A folder with executable files of the given names.
void addExecutables(const QString& dir, const QStringList& names, bool executable = true) {
    for (const QString& name : names) {
        QFile file(dir + u'/' + name);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
}

QString machinePath(RegistryHive& hive, Read* raw = nullptr) {
    const Read r =
        read(hive, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
    // Copied before the status is checked, so the caller can see why an empty path came back.
    if (raw) *raw = r;
    if (r.status != ERROR_SUCCESS) return {};
    // r.size includes the closing NUL, so the text ends in one as well.
    return QString::fromLocal8Bit(r.data.left(r.size));
}

TEST(MachineHive, NamesTheFirstInstalledSystemInformationToolAsNulTerminatedText) {
    QTemporaryDir dir;
    addExecutables(dir.path(), {"gnome-system-monitor", "kinfocenter"});
    // Present but not executable, so it must not be named. Of the two that can run, kinfocenter is
    // expected although it was created second: the order of preference is the hive's own.
    addExecutables(dir.path(), {"hardinfo"}, /*executable=*/false);
    const auto hive = machineHive({dir.path()});
    Read raw;
    const QString path = machinePath(*hive, &raw);
    EXPECT_EQ(raw.type, REG_SZ);
    EXPECT_EQ(path, QDir(dir.path()).filePath("kinfocenter") + QChar(u'\0'));
}

TEST(MachineHive, IsEmptyWithoutAnyTool) {
    QTemporaryDir dir;
    const auto hive = machineHive({dir.path()});
    Read raw;
    // The path is of no interest here; the status arrives through raw.
    machinePath(*hive, &raw);
    EXPECT_EQ(raw.status, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace quorvane
