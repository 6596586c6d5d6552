#pragma once
// What the loader and the decoding workers' client both do with a picture file before any byte
// is decoded: open it, refuse it, and check the size a header claims against the loader's limits.

#include <QFile>
#include <QSize>
#include <QString>

namespace quorvane::picture_file {

// Opens the file at path for reading: VbError 53 when it does not exist, 481 when it is not a
// regular file or cannot be read.
void open(QFile& file, const QString& path);

// Throws VbError 481 for the picture at path.
[[noreturn]] void refuse(const QString& path);

// Whether a picture of this size may be decoded: not empty, within picture_loader's kMaxSide,
// and within kMaxPixels unless its decoder streams its rows.
bool plausible(QSize size, bool streamed = false);

}  // namespace quorvane::picture_file
