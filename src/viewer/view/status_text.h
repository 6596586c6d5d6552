#pragma once
// The short texts shown over a picture, in German number format: where the picture is in its
// folder ("5 / 41"), at which scale ("33,3 %"), both ("5 / 41 · 100 %"), and why no picture is
// shown. Pure: no widgets.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace quorvane::status_text {

// index counts from 1.
QString position(qsizetype index, qsizetype count);
// percent of the picture's own size: whole numbers from 10 % on, one decimal below and where
// the first decimal is not 0 ("33,3 %", "12,5 %", "100 %", "1.600 %").
QString scale(double percent);
QString positionAndScale(qsizetype index, qsizetype count, double percent);

// A step onto a file that cannot be shown, and one whose decode Esc abandoned: the file's name
// only.
QString cannotBeShown(const QString& path);
QString loadingAbandoned(const QString& path);

// Where a box of `size` sits in `area`: in the corner farthest from `cursor`, `margin` inside it.
QRect farCorner(QRect area, QSize size, QPoint cursor, int margin);
// The corner beside it that farCorner never gives for this cursor: on its side, at the other edge.
QRect besideFarCorner(QRect area, QSize size, QPoint cursor, int margin);

}  // namespace quorvane::status_text
