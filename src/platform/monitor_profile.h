#pragma once
// The screen's colour profile. Under X11 a colour manager that applies a display profile puts
// its ICC bytes on the root window as the _ICC_PROFILE property (the first screen's; further
// screens' as _ICC_PROFILE_1 and on, which are not read: the windows convert for one screen).
// The property is watched, so that applying or removing a profile shows at once. Elsewhere there
// is no profile: Qt 6.4 tells no colour space of a screen, and Wayland compositors offer none a
// client could read, so the pictures are shown in sRGB as decoded.
//
// The conversion itself is the pictures' (lcms2): the program hands it in with setConversion(),
// so that the image controls convert without knowing how.

#include <QByteArray>
#include <QImage>
#include <QObject>

namespace quorvane::monitor_profile {

// The ICC profile of the root window's _ICC_PROFILE property, read now; empty when there is
// none, or off X11 (offscreen, Wayland).
QByteArray readFromScreen();

// The profile the windows convert for: read once, then kept up to date from the property's
// changes. Empty without an application, off X11, and while no profile is applied.
QByteArray current();
// Counts the changes of current(), so that an image converted before one is known to be stale.
int generation();

// Tells of a change of current() (a display profile applied, replaced or removed).
class Watcher : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Watcher& watcher();

using Conversion = QImage (*)(QImage srgb, const QByteArray& icc);
// The conversion forScreen() uses; none (the default) leaves the pixels in sRGB.
void setConversion(Conversion conversion);

// `srgb` converted into current()'s colours; as it is (the same pixels, shared) without a
// profile or a conversion.
QImage forScreen(QImage srgb);

}  // namespace quorvane::monitor_profile
