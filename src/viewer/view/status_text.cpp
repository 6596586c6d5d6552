/*
 * Builds the texts for position, scale and failed pictures, and works out the corners where boxes
 * of text go. Numbers pass through one fixed German locale, whatever the system's is. The corner
 * functions work on plain rectangles, and the second takes the first's result and flips it
 * vertically.
 */
#include "viewer/view/status_text.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace quorvane::status_text {

namespace {

const QLocale& german() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

}  // namespace

QString position(qsizetype index, qsizetype count) {
    return german().toString(qint64(index)) + QStringLiteral(" / ") +
           german().toString(qint64(count));
}

QString scale(double percent) {
    // Rounding comes before the choice of decimals: 33.333 becomes 333 tenths and shows as 33,3,
    // while 9.96 becomes 100 tenths and shows as 10, not 10,0.
    const double tenths = std::round(percent * 10);
    // One decimal where it tells something: below 10 %, or off a whole number.
    const bool decimal = tenths < 100 || std::fmod(tenths, 10) != 0;
    return german().toString(tenths / 10, 'f', decimal ? 1 : 0) + QStringLiteral(" %");
}

QString positionAndScale(qsizetype index, qsizetype count, double percent) {
    return position(index, count) + QStringLiteral(" · ") + scale(percent);
}

QString cannotBeShown(const QString& path) {
    return QStringLiteral("Kein Bild: %1 kann nicht angezeigt werden.")
        .arg(QFileInfo(path).fileName());
}

QString loadingAbandoned(const QString& path) {
    return QStringLiteral("Laden abgebrochen: %1").arg(QFileInfo(path).fileName());
}

// QRect's right and bottom are the last pixels inside, hence the + 1. For an area of 400 x 300 at
// the origin, a box of 100 x 20, margin 8 and the cursor at (50, 50), the box goes to (292, 272).
QRect farCorner(QRect area, QSize size, QPoint cursor, int margin) {
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    // The cursor left of the middle puts the box right, above the middle puts it below.
    const int x = cursor.x() < inner.center().x() ? inner.right() + 1 - size.width() : inner.left();
    const int y =
        cursor.y() < inner.center().y() ? inner.bottom() + 1 - size.height() : inner.top();
    return {QPoint(x, y), size};
}

QRect besideFarCorner(QRect area, QSize size, QPoint cursor, int margin) {
    const QRect far = farCorner(area, size, cursor, margin);
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    // In farCorner's example the top is 272, not 8, so this box goes to (292, 8).
    const int y = far.top() == inner.top() ? inner.bottom() + 1 - size.height() : inner.top();
    return {QPoint(far.left(), y), size};
}

}  // namespace quorvane::status_text
