// The splash window on its own: which keys remove it, and where its self-sizing version label
// grows.
#include <gtest/gtest.h>

#include <QTest>

#include "app/frm_splash.h"
#include "platform/twips.h"
#include "support/fake_platform.h"

namespace quorvane {
namespace {

using testing::TestApp;

// What counts is whether the press carries a character. Enter and Escape do, as control
// characters, and so remove the splash; Tab pressed together with Alt does not.
TEST(SplashKeys, OnlyAKeyThatTypesACharacterRemovesTheSplash) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool removes;
    } cases[] = {
        {"Shift alone", Qt::Key_Shift, Qt::NoModifier, false},
        {"Alt alone", Qt::Key_Alt, Qt::NoModifier, false},
        {"Control alone", Qt::Key_Control, Qt::NoModifier, false},
        {"Alt-Tab", Qt::Key_Tab, Qt::AltModifier, false},
        {"Alt-F4", Qt::Key_F4, Qt::AltModifier, false},
        {"F1", Qt::Key_F1, Qt::NoModifier, false},
        {"an arrow", Qt::Key_Left, Qt::NoModifier, false},
        {"a letter", Qt::Key_A, Qt::NoModifier, true},
        {"a capital", Qt::Key_A, Qt::ShiftModifier, true},
        {"a digit", Qt::Key_7, Qt::NoModifier, true},
        {"the space bar", Qt::Key_Space, Qt::NoModifier, true},
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true},
    };
    TestApp app;
    WindowRegistry& windows = app.ctx->windows;
    for (const Case& c : cases) {
        // Opens a new splash after a key that removed the last one; after any other key the splash
        // is still loaded. The cases therefore do not depend on their order.
        windows.Show(frmSplash::kName);
        QTest::keyClick(windows.ifLoaded<frmSplash>(), c.key, c.modifiers);
        EXPECT_EQ(!windows.isLoaded(frmSplash::kName), c.removes) << c.what;
    }
}

TEST(SplashKeys, AnUmlautTypedOnAGermanKeyboardRemovesTheSplash) {
    TestApp app;
    WindowRegistry& windows = app.ctx->windows;
    windows.Show(frmSplash::kName);
    // Built by hand so that the press carries the text "ä" along with its key. sendEvent delivers
    // it before returning, so the event can live on the stack and the result can be checked at
    // once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"));
    QApplication::sendEvent(windows.ifLoaded<frmSplash>(), &press);
    EXPECT_FALSE(windows.isLoaded(frmSplash::kName));
}

TEST(SplashVersion, TheVersionLabelKeepsItsLeftAndGrowsToTheRightToFitItsText) {
    TestApp app;
    auto& splash = app.ctx->windows.get<frmSplash>();
    const QLabel* version = splash.lblVersion;
    EXPECT_EQ(version->text(), "Version 1.1.0");
    // Only the corner is compared, since the designed width of 885 twips is not kept.
    EXPECT_EQ(version->pos(), twipsRect(4800, 2640, 885, 285).topLeft());
    EXPECT_GE(version->width(), version->fontMetrics().horizontalAdvance(version->text()));
    // Needed beside the check above: a text that fitted the designed width would pass that one
    // without any growth.
    EXPECT_GT(version->width(), twipsToPixels(885));  // wider than its first width
}

}  // namespace
}  // namespace quorvane
