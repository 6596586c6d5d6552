// The windows' fonts that Linux lacks fall back to the chosen free fonts, and the German
// captions of the main window fit their buttons with the application's default font.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

class Fonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fonts::install(); }
};

TEST_F(Fonts, DesignFamiliesResolveToTheirChosenFallbacks) {
    const struct {
        const char* design;
        const char* shown;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Myriad Web Pro Condensed", "DejaVu Sans Condensed"},
        {"Parry Hotter", "Lobster Two"},
        {"Hand Me Down S (BRK)", "Comic Neue"},
    };
    for (const auto& c : cases) {
        QFont font{QString::fromUtf8(c.design)};
        font.setPointSizeF(8.25);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(c.shown)) << c.design;
    }
}

TEST_F(Fonts, DefaultFontIsASmallSansOfElevenPixels) {
    const QFontInfo info(QApplication::font());
    EXPECT_EQ(info.family(), "Liberation Sans");
    EXPECT_EQ(info.pixelSize(), 11);  // 8.25 pt at 96 dpi
}

// A caption fits when its text and a gap of two pixels on each side lie inside the area the
// style draws button text into; Qt clips what does not fit.
TEST_F(Fonts, MainWindowCaptionsFitTheirButtons) {
    testing::TestApp app;
    Form1& form = app.ctx->windows.get<Form1>();
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    for (QPushButton* button : buttons) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        const int textWidth = metrics.horizontalAdvance(QString(button->text()).remove('&'));
        EXPECT_LE(textWidth + 4, contents.width())
            << button->text().toStdString() << " in " << button->width() << " px";
        EXPECT_LE(metrics.height(), contents.height()) << button->text().toStdString();
    }
}

}  // namespace
}  // namespace quorvane
