#include "about/sysinfo.h"

#include "platform/app_info.h"
#include "platform/errors.h"

namespace quorvane {

namespace {

void showSysInfoUnavailable(MessageBoxes& messageBoxes) {
    messageBoxes.show(QStringLiteral("System-Informationen sind augenblicklich nicht verfügbar."),
                      MsgIcon::None, app_info::kTitle);
}

// Starts the whole path as the program file; a failure to start is "file not found".
void startProgram(ProgramStarter& programs, const QString& path) {
    if (!programs.start(path)) raise(err::kFileNotFound, path);
}

}  // namespace

std::optional<QString> KeyValueText(quint32 type, quint32 size, const QByteArray& data) {
    // The trailing-NUL rule: the last data byte is dropped when it is NUL.
    if (size == 0 || size > quint32(data.size())) raise(err::kInvalidArgument);
    const QByteArray kept = data.left(data.at(size - 1) == '\0' ? size - 1 : size);

    switch (type) {
        case reg::REG_SZ:
            return QString::fromLocal8Bit(kept);
        case reg::REG_DWORD: {
            QString literal = QStringLiteral("&h");
            for (qsizetype i = kept.size() - 1; i >= 0; --i)
                literal +=
                    QStringLiteral("%1").arg(quint8(kept.at(i)), 2, 16, QChar(u'0')).toUpper();
            return literal;
        }
        default:
            return std::nullopt;
    }
}

bool GetKeyValue(RegistryHive& registry, const qint32& KeyRoot, const QString& KeyName,
                 const QString& SubKeyRef, QString& KeyVal) {
    // No error handling of its own: a value of 0 bytes raises to the caller, key closed first.
    quint32 hKey = 0;
    bool opened = false;
    const auto failed = [&] {
        KeyVal.clear();
        if (opened) registry.RegCloseKey(hKey);
        return false;
    };

    // 1. Open the key.
    if (registry.RegOpenKeyEx(KeyRoot, KeyName.toLocal8Bit(), 0, kKeyAllAccess, hKey) != 0)
        return failed();
    opened = true;

    // 2. A buffer of zeros and its size.
    QByteArray tmpVal(kKeyValueBufferSize, '\0');
    quint32 KeyValSize = kKeyValueBufferSize;
    quint32 KeyValType = 0;

    // 3. Read the value.
    if (registry.RegQueryValueEx(hKey, SubKeyRef.toLocal8Bit(), KeyValType, tmpVal, KeyValSize) !=
        0)
        return failed();

    // 4. and 5. Cut the data and read it by its type; other types leave KeyVal as it was.
    std::optional<QString> text;
    try {
        text = KeyValueText(KeyValType, KeyValSize, tmpVal);
    } catch (const VbError&) {
        registry.RegCloseKey(hKey);
        throw;
    }
    if (text) KeyVal = *text;

    // 6. Close the key.
    registry.RegCloseKey(hKey);
    return true;
}

void StartSysInfo(RegistryHive& registry, ProgramStarter& programs, MessageBoxes& messageBoxes) {
    errorsEndHandler(
        [&] {
            // 1.
            QString SysInfoPath;

            // 2. Source 1 holds the program file itself.
            if (GetKeyValue(registry, reg::HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue,
                            SysInfoPath)) {
                startProgram(programs, SysInfoPath);  // 4.
                return;
            }

            // 3. Source 2 holds the folder the program file lies in.
            if (GetKeyValue(registry, reg::HKEY_LOCAL_MACHINE, kSysInfoLocationKey,
                            kSysInfoLocationValue, SysInfoPath) &&
                fileExists(SysInfoPath + kSysInfoProgramFile)) {
                SysInfoPath += kSysInfoProgramFile;
                startProgram(programs, SysInfoPath);  // 4.
                return;
            }

            showSysInfoUnavailable(messageBoxes);  // 5.
        },
        [&](const VbError&) { showSysInfoUnavailable(messageBoxes); });  // 5.
}

}  // namespace quorvane
