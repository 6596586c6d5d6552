/*
 * Sets up the application's fonts by registering replacements for the design families, so windows
 * can ask for a design family by name and Qt resolves it when the font is matched.
 */
#include "platform/fonts.h"

#include <QApplication>

namespace quorvane::fonts {

QList<Substitute> substitutes() {
    const QString fallback = QStringLiteral("DejaVu Sans");
    return {
        {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), fallback}},
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), fallback}},
        {QStringLiteral("Myriad Web Pro Condensed"),
         {QStringLiteral("DejaVu Sans Condensed"), fallback}},
        {QStringLiteral("Parry Hotter"), {QStringLiteral("Lobster Two"), fallback}},
        {QStringLiteral("Hand Me Down S (BRK)"), {QStringLiteral("Comic Neue"), fallback}},
    };
}

QFont designFont(const QString& family, double points, bool bold) {
    QFont font(family);
    // Takes fractions of a point, such as 8.25, which the integer setter cannot.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont defaultFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}

void install() {
    for (const Substitute& substitute : substitutes())
        QFont::insertSubstitutions(substitute.designFamily, substitute.families);
    // Widgets without a font of their own inherit this one, so it is set before they are built.
    QApplication::setFont(defaultFont());
}

}  // namespace quorvane::fonts
