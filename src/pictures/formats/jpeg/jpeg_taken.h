#pragma once
// When a JPEG photo was taken: the EXIF DateTimeOriginal in its APP1 segment, read from the
// first bytes of the file alone. Outside input: read in the decoding workers only.

#include <QByteArrayView>
#include <optional>

namespace quorvane::pictures {

// Seconds since the epoch of the camera's clock reading ("YYYY:MM:DD HH:MM:SS", taken as UTC),
// or none when `head` (the file's start) holds no such date that is well formed.
std::optional<qint64> jpegTaken(QByteArrayView head);

}  // namespace quorvane::pictures
