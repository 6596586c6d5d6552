// The registry value cut over any type, size and bytes, straight and through GetKeyValue over
// a hive holding that value: the result is the reference cut, or the invalid-argument error
// for a size without a last byte, and every key opened is closed again.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdio>
#include <cstdlib>

#include "about/sysinfo.h"
#include "platform/errors.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "key_value_fuzz: %s\n", what);
    std::abort();
}

// The cut as described: the first size bytes, less the last one when it is NUL, read by type.
std::optional<QString> reference(quint32 type, const QByteArray& kept) {
    if (type == reg::REG_SZ) return QString::fromLocal8Bit(kept);
    if (type != reg::REG_DWORD) return std::nullopt;
    static const char kHex[] = "0123456789ABCDEF";
    QString literal = "&h";
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const auto byte = static_cast<unsigned char>(kept[i]);
        literal += QChar(kHex[byte >> 4]);
        literal += QChar(kHex[byte & 0xF]);
    }
    return literal;
}

QByteArray cut(const QByteArray& data, quint32 size) {
    QByteArray kept = data.left(size);
    if (kept.endsWith('\0')) kept.chop(1);
    return kept;
}

void checkCut(quint32 type, quint32 size, const QByteArray& data) {
    try {
        const std::optional<QString> got = KeyValueText(type, size, data);
        check(size != 0 && size <= quint32(data.size()), "no error for a size without a last byte");
        check(got == reference(type, cut(data, size)), "cut differs from the reference");
    } catch (const VbError& error) {
        check(size == 0 || size > quint32(data.size()), "error for a size with a last byte");
        check(error.number() == err::kInvalidArgument, "wrong error number");
    }
}

void checkGetKeyValue(quint32 type, const QByteArray& bytes) {
    MemoryHive hive;
    hive.setValue(reg::HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue, type, bytes);
    QString keyVal = "vorher";
    bool found = false;
    try {
        found = GetKeyValue(hive, reg::HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue, keyVal);
        check(!bytes.isEmpty(), "no error for a value of 0 bytes");
    } catch (const VbError& error) {
        check(bytes.isEmpty() && error.number() == err::kInvalidArgument, "unexpected error");
    }
    check(hive.openKeyCount() == 0, "a key was left open");
    if (bytes.isEmpty()) return;
    if (bytes.size() > qsizetype(kKeyValueBufferSize)) {
        check(!found && keyVal.isEmpty(), "data beyond the buffer was read");
        return;
    }
    check(found, "a value that fits was not read");
    check(keyVal == reference(type, cut(bytes, quint32(bytes.size()))).value_or("vorher"),
          "GetKeyValue differs from the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const quint32 type =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<quint32>(0, 5) : in.ConsumeIntegral<quint32>();
    const bool anySize = in.ConsumeBool();
    quint32 cutSize = in.ConsumeIntegral<quint32>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QByteArray value(bytes.data(), qsizetype(bytes.size()));
    if (!anySize) cutSize = value.isEmpty() ? 0 : cutSize % (value.size() + 1);

    checkCut(type, cutSize, value);
    // The 1024-byte buffer that GetKeyValue hands over, with the value at its start.
    if (value.size() <= qsizetype(kKeyValueBufferSize)) {
        QByteArray buffer(kKeyValueBufferSize, '\0');
        std::copy(value.cbegin(), value.cend(), buffer.begin());
        checkCut(type, quint32(value.size()), buffer);
    }
    checkGetKeyValue(type, value);
    return 0;
}
