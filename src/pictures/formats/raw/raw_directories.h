#pragma once
// Whether a file in TIFF's structure holds a camera's raw data rather than a picture that TIFF
// readers show: a DNG names its version in the first directory, and the raw image of a NEF, ARW
// or PEF is marked, in the first directories or their sub-directories, by colour filter array
// or linear raw samples or by a camera maker's own compression. A camera's name alone (Make) is
// no sign: programs copy it into the TIFF files they export.

#include <QIODevice>

namespace quorvane::pictures::raw {

// The device holds a TIFF file (classic, either byte order) from its start.
bool holdsCameraRaw(QIODevice& device);

}  // namespace quorvane::pictures::raw
