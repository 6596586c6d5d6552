// The texts shown over a picture, in German number format, and where the overlay sits.
#include "viewer/view/status_text.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

TEST(StatusText, PositionAndScaleInGermanNumberFormat) {
    struct Case {
        qsizetype index, count;
        double percent;
        const char* text;
    };
    const Case cases[] = {
        {5, 41, 100, "5 / 41 · 100 %"},
        {1, 3, 100.04, "1 / 3 · 100 %"},
        {2, 3, 33.333, "2 / 3 · 33,3 %"},
        {2, 3, 66.666, "2 / 3 · 66,7 %"},
        {7, 9, 12.5, "7 / 9 · 12,5 %"},
        {7, 9, 189.4, "7 / 9 · 189,4 %"},
        {7, 9, 189.96, "7 / 9 · 190 %"},
        {1, 1, 5, "1 / 1 · 5,0 %"},  // below 10 % always with a decimal
        {1, 1, 0.04, "1 / 1 · 0,0 %"},
        {1234, 5000, 1600, "1.234 / 5.000 · 1.600 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_text::positionAndScale(c.index, c.count, c.percent),
                  QString::fromUtf8(c.text))
            << c.text;
    EXPECT_EQ(status_text::position(5, 41), "5 / 41");
    EXPECT_EQ(status_text::scale(33.35), "33,4 %");
}

TEST(StatusText, ReasonsNameTheFileOnly) {
    EXPECT_EQ(status_text::cannotBeShown("/home/anna/Bilder/Notiz.jpg"),
              "Kein Bild: Notiz.jpg kann nicht angezeigt werden.");
    EXPECT_EQ(status_text::loadingAbandoned("/home/anna/Urlaub 2024/IMG_0042.jpg"),
              "Laden abgebrochen: IMG_0042.jpg");
}

TEST(StatusText, TheOverlaySitsInTheCornerFarthestFromThePointer) {
    const QRect area(100, 50, 400, 300);  // right edge 499, bottom 349
    const QSize box(80, 20);
    struct Case {
        QPoint cursor;
        QPoint topLeft;
    };
    const Case cases[] = {
        {{110, 60}, {412, 322}},     // pointer top left: bottom right
        {{480, 60}, {108, 322}},     // top right: bottom left
        {{110, 340}, {412, 58}},     // bottom left: top right
        {{480, 340}, {108, 58}},     // bottom right: top left
        {{-500, -500}, {412, 322}},  // outside the window: as top left
    };
    for (const Case& c : cases) {
        const QRect placed = status_text::farCorner(area, box, c.cursor, 8);
        EXPECT_EQ(placed, QRect(c.topLeft, box)) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_TRUE(area.contains(placed));
    }
}

}  // namespace
}  // namespace quorvane
