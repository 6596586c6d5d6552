#pragma once
// The fonts the windows are designed with are not on a Linux desktop. Each design family maps to
// an installed free font of about the same width, so that German captions fit their controls:
//   "Arial", "MS Sans Serif"   -> Liberation Sans (metric-compatible with Arial; MS Sans Serif
//                                 8 pt sets text about as wide)
//   "Myriad Web Pro Condensed" -> DejaVu Sans Condensed (a condensed humanist sans)
//   "Parry Hotter"             -> Lobster Two (a decorative display face for titles)
//   "Hand Me Down S (BRK)"     -> Comic Neue (an informal handwriting face)
// DejaVu Sans follows each of them, for a system that lacks the chosen font.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane::fonts {

struct Substitute {
    QString designFamily;
    QStringList families;  // tried in order
};

// The table above.
QList<Substitute> substitutes();

// A design font by family and size in points; the substitutes pick what is installed.
QFont designFont(const QString& family, double points, bool bold = false);

// Controls without a font of their own use "MS Sans Serif" 8.25 pt.
QFont defaultFont();

// Registers the substitutes with Qt and makes defaultFont() the application's font.
// Call once, after the QApplication exists and before any window is built.
void install();

}  // namespace quorvane::fonts
