/*
 * Builds the slideshow window's icons, trying the desktop theme by name first and falling back to
 * the bundled PNG drawings; the window's own icon skips the theme.
 */
#include "slideshow/slideshow_icons.h"

#include <initializer_list>

namespace quorvane::slideshow_icons {

namespace {

QIcon bundled(const QString& name) {
    QIcon icon;
    // One QIcon holds both sizes so Qt can choose by the space available: "floppy" loads
    // :/icons/floppy-32.png and :/icons/floppy-16.png.
    for (int size : {32, 16}) icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size));
    return icon;
}

// The first of the theme names the desktop has, else the bundled drawing.
QIcon themed(std::initializer_list<const char*> themeNames, const QString& fallback) {
    for (const char* name : themeNames)
        if (QIcon::hasThemeIcon(QString::fromLatin1(name)))
            return QIcon::fromTheme(QString::fromLatin1(name));
    return bundled(fallback);
}

}  // namespace

QIcon floppyDisk() { return themed({"document-save"}, QStringLiteral("floppy")); }

QIcon openFolder() {
    return themed({"document-open", "folder-open"}, QStringLiteral("folder-open"));
}

QIcon clockFace() { return themed({"chronometer", "appointment-soon"}, QStringLiteral("clock")); }

QIcon window() { return bundled(QStringLiteral("hand-camera")); }

}  // namespace quorvane::slideshow_icons
