#pragma once
// Twips: 1/1440 inch. 15 twips are one logical pixel at 96 dpi; Qt maps logical pixels to
// device pixels on HiDPI screens, so places given in twips stay where they are.

#include <QRect>
#include <QWidget>
#include <QtMath>

namespace quorvane {

constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(double twips) { return qRound(twips / kTwipsPerPixel); }
inline double pixelsToTwips(int pixels) { return double(pixels) * kTwipsPerPixel; }

inline QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Places a control by its layout-table values.
inline void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

inline double widthTwips(const QWidget* widget) { return pixelsToTwips(widget->width()); }
inline double heightTwips(const QWidget* widget) { return pixelsToTwips(widget->height()); }

}  // namespace quorvane
