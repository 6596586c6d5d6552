/*
 * Drives the about window with real widgets and key events over a fake platform. Each test gets
 * its own app, with an in-memory registry and a starter that only records, so that a press on the
 * system info button can be followed from the key through the registry lookup to the program asked
 * for. Windows are loaded, shown and found through the window registry, and after a close the
 * tests ask that registry about the window instead of touching their old reference.
 */
#include "about/frm_about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "about/sysinfo.h"
#include "platform/twips.h"
#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

// The program's windows over the fake platform, with an empty registry and a program starter
// that records instead of starting.
struct RecordingStarter : ProgramStarter {
    QStringList started;
    bool start(const QString& program) override {
        started.append(program);
        return true;
    }
};

class AboutTest : public ::testing::Test {
protected:
    // The raw pointers are taken before std::move hands the objects to the platform, because the
    // unique_ptrs are empty afterwards. They stay valid only while app keeps these two objects.
    AboutTest() {
        auto hive = std::make_unique<MemoryHive>();
        auto starter = std::make_unique<RecordingStarter>();
        registry = hive.get();
        programs = starter.get();
        app.platform->registry = std::move(hive);
        app.platform->programs = std::move(starter);
    }
    WindowRegistry& windows() { return app.ctx->windows; }
    frmAbout& showAbout() {
        windows().Show(frmAbout::kName);
        return *windows().ifLoaded<frmAbout>();
    }
    // Counts the real top-level widgets, so a second window unknown to the window registry would
    // be found too. Pending deletions are flushed first, since a closed window still awaiting
    // deletion would otherwise count.
    static int aboutWindowsAlive() {
        testing::flushDeletes();
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<frmAbout*>(widget) ? 1 : 0;
        return count;
    }

    testing::TestApp app;
    MemoryHive* registry;
    RecordingStarter* programs;
};

TEST_F(AboutTest, LoadSetsCaptionVersionAndTitleBeforeTheWindowIsSeen) {
    frmAbout& about = windows().get<frmAbout>();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.Caption(), "Quorvane-Info");
    EXPECT_EQ(about.lblVersion->text(), "Version 1.1.0");
    EXPECT_EQ(about.lblTitle->text(), "Quorvane");
}

TEST_F(AboutTest, EnterAndEscCloseTheFreshWindow) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // The key of the pass before has closed the window, so each pass opens a new one.
        frmAbout& about = showAbout();
        ASSERT_EQ(about.focusWidget(), about.cmdOK) << "opens with the focus on OK";
        QTest::keyClick(about.focusWidget(), key);
        EXPECT_FALSE(windows().isLoaded(frmAbout::kName)) << QTest::toString(key);
    }
}

TEST_F(AboutTest, EscClosesEvenWithTheFocusOnSystemInfo) {
    frmAbout& about = showAbout();
    // With the focus moved off OK, Escape cannot work merely because OK has it. The registry is
    // empty, so a press on this button would have left a message; the empty list below rules that
    // out.
    about.cmdSysInfo->setFocus();
    QTest::keyClick(about.cmdSysInfo, Qt::Key_Escape);
    EXPECT_FALSE(windows().isLoaded(frmAbout::kName));
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

TEST_F(AboutTest, AltSLooksUpTheToolAndLeavesTheWindowOpen) {
    frmAbout& about = showAbout();
    about.activateWindow();
    // Qt delivers a mnemonic only in the active window, so the key must wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

    // The mnemonic presses the button with a short animation: wait for its click.
    QTest::keyClick(&about, Qt::Key_S, Qt::AltModifier);  // empty registry: the message
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.boxes->shown.size() == 1; }, 2000));
    EXPECT_EQ(app.boxes->shown[0].text,
              "System-Informationen sind augenblicklich nicht verfügbar.");

    // The same key now takes the other branch: the path is found, loses its closing NUL and
    // reaches the starter. The message count stays at 1 from the first press.
    registry->setValue(reg::HKEY_LOCAL_MACHINE, kSysInfoKey, "PATH", reg::REG_SZ,
                       "/opt/Sys Info/tool\0"_qba);
    QTest::keyClick(&about, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !programs->started.isEmpty(); }, 2000));
    EXPECT_EQ(programs->started, QStringList{"/opt/Sys Info/tool"});
    EXPECT_EQ(app.boxes->shown.size(), 1);
    EXPECT_TRUE(windows().isLoaded(frmAbout::kName));
}

TEST_F(AboutTest, InfoShowsOneModelessWindowHoweverOftenItIsClicked) {
    Form1& form1 = windows().get<Form1>();
    form1.info->trigger();
    form1.info->trigger();
    EXPECT_EQ(aboutWindowsAlive(), 1);
    frmAbout* about = windows().ifLoaded<frmAbout>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    EXPECT_EQ(about->parentWidget(), nullptr);

    // Closed and opened again: built afresh from the design values, load handler run again.
    about->lblVersion->setText("geändert");
    about->cmdOK->click();
    EXPECT_EQ(aboutWindowsAlive(), 0);
    form1.info->trigger();
    EXPECT_EQ(aboutWindowsAlive(), 1);
    EXPECT_EQ(windows().ifLoaded<frmAbout>()->lblVersion->text(), "Version 1.1.0");
}

TEST_F(AboutTest, PhotographLiesAboveTheVersionLabelAndTheSeparatorIsEtched) {
    frmAbout& about = showAbout();
    EXPECT_FALSE(about.Image1->picture().isEmpty());
    EXPECT_FALSE(about.Image2->picture().isEmpty());
    // Where lblVersion runs under Image2 (5600, 1000 twips) the photograph is on top.
    EXPECT_EQ(about.childAt(twipsToPixels(5600), twipsToPixels(1000)), about.Image2);

    // At the separator's height the grey line lies on the white one, the white shows below.
    const QImage shot = about.grab().toImage();
    const int x = twipsToPixels(2800), y = twipsToPixels(2520);
    EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(128, 128, 128));
    // One pixel further down must already be white, which fails if the two lines coincide or lie
    // further apart.
    EXPECT_EQ(QColor(shot.pixel(x, y + 1)), QColor(Qt::white));
}

TEST_F(AboutTest, CreditLineSaysTheTeamMadeThePhotographsInTheWindowsFontWithinItsLabel) {
    frmAbout& about = showAbout();
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Fotos: Das Quorvane-Team"));
    EXPECT_EQ(about.Label2->font(), about.font());
    EXPECT_EQ(about.Label2->geometry(), twipsRect(840, 3360, 3855, 255));
    // Measured in the label's own font, so a text too long to be shown whole fails here.
    EXPECT_LE(about.Label2->fontMetrics().horizontalAdvance(about.Label2->text()),
              about.Label2->width());
}

TEST_F(AboutTest, AccessibleNamesAreTheVisibleTexts) {
    frmAbout& about = showAbout();
    EXPECT_EQ(about.cmdOK->accessibleName(), "OK");
    EXPECT_EQ(about.cmdSysInfo->accessibleName(), "System-Info...");
}

}  // namespace
}  // namespace quorvane
