/*
 * Answers registry calls from hash tables in memory. Filling the hive stores keys and values under
 * an id built from the root and the folded path; opening looks that id up and hands out a numbered
 * handle remembering the id and the access asked for. Queries and closes then work through that
 * handle. machineHive fills such a hive with one value when a system-information tool is found.
 */
#include "platform/registry_hive.h"

#include <QStandardPaths>

namespace quorvane {

namespace {

// Predefined roots are 0x80000000 to 0x8000000F; anything else is no root.
bool isRoot(qint32 root) { return (quint32(root) & 0xFFFFFFF0u) == 0x80000000u; }

QString folded(const QByteArray& ansi) { return QString::fromLocal8Bit(ansi).toCaseFolded(); }

}  // namespace

QString MemoryHive::keyId(qint32 root, const QByteArray& keyPath) {
    // Skipping empty parts makes stray backslashes harmless: "\Software\\Foo\" and "software\foo"
    // give the same id, "80000002\software\foo" below root 0x80000002.
    const QStringList parts = folded(keyPath).split(u'\\', Qt::SkipEmptyParts);
    return QString::number(quint32(root), 16) + u'\\' + parts.join(u'\\');
}

void MemoryHive::addKey(qint32 root, const QByteArray& keyPath) {
    // Every key on the way down exists too.
    const QList<QByteArray> parts = keyPath.split('\\');
    QByteArray path;
    for (const QByteArray& part : parts) {
        if (part.isEmpty()) continue;
        path += (path.isEmpty() ? "" : "\\") + part;
        keys_[keyId(root, path)];
    }
    // Matters for a path without parts: the loop then added nothing, and this creates the root's
    // own key.
    keys_[keyId(root, keyPath)];
}

void MemoryHive::setValue(qint32 root, const QByteArray& keyPath, const QByteArray& name,
                          quint32 type, const QByteArray& bytes) {
    addKey(root, keyPath);
    keys_[keyId(root, keyPath)].values[folded(name)] = Value{type, bytes};
}

void MemoryHive::denyAccess(qint32 root, const QByteArray& keyPath) {
    addKey(root, keyPath);
    // Only this exact key is denied; keys below it still open, and so do handles opened earlier.
    denied_.insert(keyId(root, keyPath));
}

qint32 MemoryHive::RegOpenKeyEx(qint32 root, const QByteArray& subKey, quint32 options,
                                quint32 access, quint32& key) {
    key = 0;
    if (!isRoot(root)) return reg::ERROR_INVALID_HANDLE;
    if (options != 0) return reg::ERROR_INVALID_PARAMETER;
    const QString id = keyId(root, subKey);
    if (!keys_.contains(id)) return reg::ERROR_FILE_NOT_FOUND;
    if (denied_.contains(id)) return reg::ERROR_ACCESS_DENIED;
    key = nextHandle_++;
    open_.insert(key, OpenKey{id, access});
    return reg::ERROR_SUCCESS;
}

qint32 MemoryHive::RegQueryValueEx(quint32 key, const QByteArray& valueName, quint32& type,
                                   QByteArray& data, quint32& size) {
    const auto open = open_.constFind(key);
    if (open == open_.cend()) return reg::ERROR_INVALID_HANDLE;
    if (!(open->access & reg::KEY_QUERY_VALUE)) return reg::ERROR_ACCESS_DENIED;
    // Keeps the copy below inside data, since a value is copied only when it fits into size.
    if (size > quint32(data.size())) return reg::ERROR_INVALID_PARAMETER;
    const Key& k = keys_[open->id];
    const auto value = k.values.constFind(folded(valueName));
    if (value == k.values.cend()) return reg::ERROR_FILE_NOT_FOUND;

    type = value->type;
    const quint32 needed = quint32(value->bytes.size());
    // A 20-byte value queried with size 8 sets type, returns size 20 and leaves data untouched, so
    // the caller can retry with a larger buffer.
    if (needed > size) {
        size = needed;
        return reg::ERROR_MORE_DATA;
    }
    std::copy(value->bytes.cbegin(), value->bytes.cend(), data.begin());
    size = needed;
    return reg::ERROR_SUCCESS;
}

qint32 MemoryHive::RegCloseKey(quint32 key) {
    return open_.remove(key) ? reg::ERROR_SUCCESS : reg::ERROR_INVALID_HANDLE;
}

QStringList systemInfoToolNames() {
    return {"hardinfo",
            "hardinfo2",
            "kinfocenter",
            "gnome-system-monitor",
            "mate-system-monitor",
            "xfce4-taskmanager"};
}

QString findSystemInfoTool(const QStringList& searchPaths) {
    // Names form the outer loop, so a preferred tool in the last directory beats a later name in
    // the first.
    for (const QString& name : systemInfoToolNames()) {
        QString path = QStandardPaths::findExecutable(name, searchPaths);
        if (!path.isEmpty()) return path;
    }
    return {};
}

std::unique_ptr<RegistryHive> machineHive(const QStringList& searchPaths) {
    auto hive = std::make_unique<MemoryHive>();
    const QString tool = findSystemInfoTool(searchPaths);
    if (!tool.isEmpty()) {
        // The stored size counts the NUL: "/usr/bin/hardinfo" takes 18 bytes.
        hive->setValue(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH",
                       reg::REG_SZ, tool.toLocal8Bit() + '\0');
    }
    return hive;
}

}  // namespace quorvane
