#pragma once
// The file dialog filters for pictures: a window's own filter first (the dialog selects it), then
// "Alle Bilder" with the masks of every format the loader reads.

#include <QString>

namespace quorvane {

// filter ("desc|mask;mask") followed by the "Alle Bilder" entry.
QString withAllPictures(const QString& filter);

}  // namespace quorvane
