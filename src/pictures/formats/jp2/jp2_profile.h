#pragma once
// The ICC profile of a JP2 file, read from its colour box (colr): OpenJPEG gives it only
// once the whole picture is decoded, and the header must carry it before.

#include <QByteArray>
#include <QIODevice>

namespace quorvane::pictures {

// The profile of the first colour box in the JP2 header box that carries one (method 2, a
// restricted profile, or 3, any profile); empty when there is none or the boxes cannot be walked.
// The device is at its start and anywhere afterwards.
QByteArray jp2Profile(QIODevice& device);

}  // namespace quorvane::pictures
