#pragma once
// A read-only registry: keys below predefined roots, each holding raw typed values.
// Keys are opened with a root, a backslash-separated path and access rights, queried into the
// caller's buffer and closed. Statuses are the original platform's numbers, 0 meaning success.
// Key paths and value names compare case-insensitively. Texts are in the system's 8-bit code page.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace quorvane {

namespace reg {
constexpr qint32 HKEY_CLASSES_ROOT = qint32(0x80000000);
constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001);
constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002);
constexpr qint32 HKEY_USERS = qint32(0x80000003);

constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_EXPAND_SZ = 2;
constexpr quint32 REG_BINARY = 3;
constexpr quint32 REG_DWORD = 4;

constexpr quint32 KEY_QUERY_VALUE = 0x1;

constexpr qint32 ERROR_SUCCESS = 0;
constexpr qint32 ERROR_FILE_NOT_FOUND = 2;
constexpr qint32 ERROR_ACCESS_DENIED = 5;
constexpr qint32 ERROR_INVALID_HANDLE = 6;
constexpr qint32 ERROR_INVALID_PARAMETER = 87;
constexpr qint32 ERROR_MORE_DATA = 234;
}  // namespace reg

class RegistryHive {
public:
    virtual ~RegistryHive() = default;
    // Opens subKey below root (a predefined root); key receives a handle on success.
    virtual qint32 RegOpenKeyEx(qint32 root, const QByteArray& subKey, quint32 options,
                                quint32 access, quint32& key) = 0;
    // Reads a value into data: size goes in as the buffer's size (at most data.size()) and
    // comes back as the number of data bytes. Data longer than the buffer gives ERROR_MORE_DATA
    // with the size needed and nothing written.
    virtual qint32 RegQueryValueEx(quint32 key, const QByteArray& valueName, quint32& type,
                                   QByteArray& data, quint32& size) = 0;
    virtual qint32 RegCloseKey(quint32 key) = 0;
};

// A hive held in memory, filled by its owner. Keys on the way to a value exist as well.
class MemoryHive : public RegistryHive {
public:
    void setValue(qint32 root, const QByteArray& keyPath, const QByteArray& name, quint32 type,
                  const QByteArray& bytes);
    void addKey(qint32 root, const QByteArray& keyPath);      // a key without values
    void denyAccess(qint32 root, const QByteArray& keyPath);  // opening it gives access denied
    int openKeyCount() const { return int(open_.size()); }

    qint32 RegOpenKeyEx(qint32 root, const QByteArray& subKey, quint32 options, quint32 access,
                        quint32& key) override;
    qint32 RegQueryValueEx(quint32 key, const QByteArray& valueName, quint32& type,
                           QByteArray& data, quint32& size) override;
    qint32 RegCloseKey(quint32 key) override;

private:
    struct Value {
        quint32 type = 0;
        QByteArray bytes;
    };
    struct Key {
        QHash<QString, Value> values;  // by folded value name
    };
    struct OpenKey {
        QString id;
        quint32 access = 0;
    };
    static QString keyId(qint32 root, const QByteArray& keyPath);

    QHash<QString, Key> keys_;  // by keyId: root and folded path
    QSet<QString> denied_;
    QHash<quint32, OpenKey> open_;
    quint32 nextHandle_ = 0x100;
};

// Programs that show information about this machine, in the order they are preferred.
QStringList systemInfoToolNames();

// The first of systemInfoToolNames() found as an executable in searchPaths (empty: PATH).
QString findSystemInfoTool(const QStringList& searchPaths = {});

// The program's view of this machine: the MSINFO PATH value (REG_SZ, NUL-terminated) names the
// system-information tool found by findSystemInfoTool; without one the hive is empty.
std::unique_ptr<RegistryHive> machineHive(const QStringList& searchPaths = {});

}  // namespace quorvane
