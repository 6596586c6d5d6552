// File names as bytes over any input: bytes to text to bytes is the identity; valid UTF-8
// decodes as QString::fromUtf8 does; a decoded text holds no lone surrogate but the escapes
// U+DC80-U+DCFF. The input read as UTF-16 units encodes as QString::toUtf8 does when it holds
// no lone surrogate, and any encoding decodes and encodes again to itself.
#include <QString>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>

#include "platform/file_names.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "file_names_fuzz: %s\n", what);
    std::abort();
}

// Whether text holds a surrogate that is not half of a pair; only escapes may be when allowed.
bool loneSurrogatesOnlyEscapes(const QString& text, bool escapesAllowed) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(unit)) continue;
        if (!escapesAllowed || unit < 0xDC80 || unit > 0xDCFF) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Not NUL-terminated, so a sequence read past the end shows under AddressSanitizer.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = file_names::fromLocalBytes(bytes);
    check(file_names::toLocalBytes(text) == bytes, "bytes to text to bytes changed them");
    check(loneSurrogatesOnlyEscapes(text, true), "a lone surrogate that is no escape");

    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString qt = strict(bytes);
    const bool valid = !strict.hasError();
    // fromUtf8 drops a byte order mark at the start; after another character it keeps it.
    if (valid) {
        const QString expected = QString::fromUtf8("a" + bytes.toByteArray()).mid(1);
        check(text == expected, "valid UTF-8 decoded otherwise than by QString::fromUtf8");
    }
    check(valid == loneSurrogatesOnlyEscapes(text, false),
          "escapes for valid UTF-8 or none for invalid");

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        units[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    const QByteArray encoded = file_names::toLocalBytes(units);
    if (loneSurrogatesOnlyEscapes(units, false))
        check(encoded == units.toUtf8(),
              "a text without lone surrogates encoded otherwise than UTF-8");
    check(file_names::toLocalBytes(file_names::fromLocalBytes(encoded)) == encoded,
          "an encoding did not come back");
    return 0;
}
