#pragma once
// The slideshow window's pictures: the desktop's icon theme where it has them, else our own
// 16-colour drawings (32 x 32 and 16 x 16) bundled under :/icons/.

#include <QIcon>

namespace quorvane::slideshow_icons {

QIcon floppyDisk();  // "Liste speichern unter"
QIcon openFolder();  // "Gespeicherte Liste öffnen"
QIcon clockFace();   // beside the pace slider
QIcon window();      // a hand holding a video camera; always our own

}  // namespace quorvane::slideshow_icons
