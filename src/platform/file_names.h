#pragma once
// File names and list entries as the system's bytes, carried through a QString unchanged.
//
// Linux names files by bytes, and Qt takes the locale's 8-bit encoding to be UTF-8 there
// (QFile::encodeName, toLocal8Bit). A name or line that is not valid UTF-8 - Latin-1 bytes from
// an older system, say - would lose its bytes in QString::fromLocal8Bit, which puts U+FFFD in
// their place. So these functions use UTF-8 with surrogate escapes, the usual way of carrying
// undecodable bytes through a UTF-16 string: valid UTF-8 decodes as QString::fromUtf8 does (but
// that a byte order mark at the start is kept as U+FEFF, where fromUtf8 drops it); each
// byte 0x80-0xFF that is not part of a valid sequence becomes the lone surrogate U+DC00 + byte
// (U+DC80-U+DCFF), which valid UTF-8 never gives, and encoding turns such a surrogate back into
// its byte. Bytes to text to bytes is therefore always the identity.
//
// The functions are pure but for the three at the end, which reach files by those exact bytes
// where QFile would use QFile::encodeName, which writes U+FFFD for an escaped byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

namespace quorvane::file_names {

// The text of bytes in the locale's encoding, with escapes for the bytes that do not decode.
QString fromLocalBytes(QByteArrayView bytes);

// The bytes of text: escapes back to their bytes, everything else UTF-8 as QString::toUtf8
// gives it. A lone surrogate outside U+DC80-U+DCFF, which no decoded text holds, becomes
// U+FFFD's bytes.
QByteArray toLocalBytes(const QString& text);

// Opens the file named by path's bytes for reading, into file, which must not be open yet.
// False, with errno saying why, when it cannot be opened; a path that is empty or holds a NUL
// names no file (ENOENT).
bool openForReading(QFile& file, const QString& path);

// Whether path's bytes name something that exists, following symbolic links.
bool fileExists(const QString& path);

// Whether path's bytes name a regular file, following symbolic links.
bool isRegularFile(const QString& path);

}  // namespace quorvane::file_names
