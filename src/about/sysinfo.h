#pragma once
// Finding and starting the system-information tool through the registry: procedures of frmAbout.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/platform.h"
#include "platform/program_starter.h"
#include "platform/registry_hive.h"

namespace quorvane {

// Access rights asked for when a key is opened: query, set value, create sub-key, enumerate
// sub-keys, notify, create link, read control. The hive is read-only, so only the query counts.
constexpr quint32 kKeyAllAccess = 0x2003F;
constexpr quint32 kKeyValueBufferSize = 1024;

// Where the system-information tool is recorded, tried in this order.
inline constexpr char kSysInfoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";  // 1
inline constexpr char kSysInfoValue[] = "PATH";  // the tool's program file
inline constexpr char kSysInfoLocationKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";  // 2
inline constexpr char kSysInfoLocationValue[] = "MSINFO";       // the folder that holds the tool
inline constexpr char kSysInfoProgramFile[] = "/MSINFO32.EXE";  // appended to that folder

// The registry value cut: the first size bytes of data, less a trailing NUL, as text by type.
// REG_SZ gives the text; REG_DWORD the "&h" literal of the kept bytes, most significant first;
// any other type gives nothing (the caller keeps its text). A size of 0, or one beyond the
// buffer, has no last byte and raises err::kInvalidArgument.
std::optional<QString> KeyValueText(quint32 type, quint32 size, const QByteArray& data);

// Reads one registry value as text into KeyVal. True when it was read; False with an empty
// KeyVal when the key or value is missing, refused or too long for the buffer. A value of
// 0 bytes raises (the key is closed first). Every key opened is closed again.
bool GetKeyValue(RegistryHive& registry, const qint32& KeyRoot, const QString& KeyName,
                 const QString& SubKeyRef, QString& KeyVal);

// Starts the system-information tool found in the registry, or tells the user it is unavailable.
void StartSysInfo(RegistryHive& registry, ProgramStarter& programs, MessageBoxes& messageBoxes);

}  // namespace quorvane
