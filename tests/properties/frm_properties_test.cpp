// The properties window: Alt+Enter in the main window or the full view opens it on the shown
// picture with every row a text of its own, a step updates it before the step is over, Ctrl+C
// copies its rows, H shows the histogram, and Esc or Alt+Enter close it.
#include "properties/frm_properties.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "support/fake_platform.h"
#include "support/metadata_pictures.h"
#include "support/pictures.h"
#include "support/wait_until.h"
#include "viewer/form1.h"
#include "viewer/form3.h"

namespace quorvane {
namespace {

using testing::waitUntil;

// Every test gets a folder of its own with two pictures and an application started on the first of
// them. The main window is already active when a test body begins, so a body can send its first
// key at once.
class PropertiesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a folder
        // or picture that could not be made.
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(testing::makeCameraJpeg(dir.path(), QStringLiteral("1.jpg")).isEmpty());
        testing::writePicture(dir.filePath(QStringLiteral("2.png")), 120, 80, Qt::blue);
        // Both pictures must be on disk before the application is built, since its argument names
        // 1.jpg and the step test expects to find 2.png after it.
        app = std::make_unique<testing::TestApp>('"' + dir.filePath(QStringLiteral("1.jpg")) + '"');
        app->ctx->windows.Show(Form1::kName);
        activate(form1());
    }
    // A window that does not become active in time is reported as a failure, but the test goes on.
    static void activate(QWidget& window) {
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    Form1& form1() { return app->ctx->windows.get<Form1>(); }
    bool propertiesShown() {
        // The && matters: the window is fetched only when it is loaded, so asking whether it is
        // shown does not itself reach for an unloaded one.
        return app->ctx->windows.isLoaded(QString::fromLatin1(frmProperties::kName)) &&
               properties().isVisible();
    }
    frmProperties& properties() { return app->ctx->windows.get<frmProperties>(); }
    // The texts of the window's labels, as the accessibility tree names them.
    QStringList texts() {
        QStringList all;
        // The search takes in hidden labels and those of nested widgets too, so a row left over
        // from the previous picture would still turn up here. Each call also checks every label's
        // accessible name.
        for (const QLabel* label : properties().findChildren<QLabel*>()) {
            EXPECT_EQ(label->accessibleName(), label->text());
            all << label->text();
        }
        return all;
    }

    // Declared before app and therefore destroyed after it: the folder outlives the application
    // that has its pictures open.
    QTemporaryDir dir;
    std::unique_ptr<testing::TestApp> app;
};

TEST_F(PropertiesWindow, AltEnterOpensTheShownPicturesRowsAndAStepUpdatesThemAtOnce) {
    QTest::keyClick(&form1(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(propertiesShown());
    EXPECT_EQ(properties().Caption(), QStringLiteral("Eigenschaften – 1.jpg"));
    const QStringList shown = texts();
    // Each text must be the whole text of some label, since contains() on a string list compares
    // complete entries. Their order is not checked here.
    for (const char* text :
         {"Datei", "Aufnahme", "Ort", "Belichtungszeit", "1/250 s", "f/2,8", "50 mm (75 mm KB)",
          "\u22120,7 EV", "ausgelöst", "24.12.2026, 18:30:05 (UTC+01:00)",
          "46,49861° N, 11,35472° O, 262 m", "Quorvane Optics QX-7", "96 × 64 Pixel", "JPEG"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;

    // The rows change in the same handler that shows the next picture.
    QString captionWhenShown;
    // The caption is recorded inside the signal, not after the wait. A window that updated in a
    // later event would still give "1.jpg" here and fail the comparison below.
    QObject::connect(form1().Image1, &ImageControl::pictureChanged, &properties(),
                     [&] { captionWhenShown = properties().Caption(); });
    activate(form1());
    QTest::keyClick(&form1(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return !captionWhenShown.isEmpty(); }, 10000));
    EXPECT_EQ(captionWhenShown, QStringLiteral("Eigenschaften – 2.png"));
    // The plain PNG has no exposure time, so the row must vanish and not keep the JPEG's value.
    EXPECT_FALSE(texts().contains(QStringLiteral("Belichtungszeit")));
    EXPECT_TRUE(texts().contains(QStringLiteral("120 × 80 Pixel")));

    activate(form1());
    // The same keys that opened the window close it, sent to the main window this time.
    QTest::keyClick(&form1(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(propertiesShown());
}

TEST_F(PropertiesWindow, CtrlCCopiesTheRowsAndEscClosesTheWindow) {
    QTest::keyClick(&form1(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(propertiesShown());
    activate(properties());
    QTest::keyClick(&properties(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Name: 1.jpg\n")));
    // The line breaks on both sides pin a complete row: nothing may stand before the label or
    // after the value.
    EXPECT_TRUE(copied.contains(QStringLiteral("\nBelichtungszeit: 1/250 s\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("\nBlende: f/2,8\n")));
    QTest::keyClick(&properties(), Qt::Key_Escape);
    EXPECT_FALSE(propertiesShown());
}

TEST_F(PropertiesWindow, HShowsTheHistogramUnderTheRowsAndAltEnterThereClosesIt) {
    QTest::keyClick(&form1(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(propertiesShown());
    EXPECT_FALSE(properties().histogram->isVisible());
    activate(properties());
    QTest::keyClick(&properties(), Qt::Key_H);
    EXPECT_TRUE(properties().histogram->isVisible());
    // A visible but empty histogram would pass the line above; a count above zero shows that the
    // picture's pixels have reached it.
    EXPECT_GT(properties().histogram->histogram().pixels, 0u);
    QTest::keyClick(&properties(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(propertiesShown());
}

TEST_F(PropertiesWindow, TheFullViewOpensThePropertiesOfItsPictureAndShowsItsHistogram) {
    // Two flat colours: the histogram's peaks sit at their values.
    const QString two = dir.filePath(QStringLiteral("0.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    // The left 80 of 200 columns, 40 % of the picture, take the second colour. PNG is lossless, so
    // both colours come back with exactly these values.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 80; ++x) image.setPixel(x, y, qRgb(30, 160, 220));
    ASSERT_TRUE(image.save(two));
    Form1& main = form1();
    // The path has to be in Tag before Form3 is shown, because the full view is expected to open
    // this picture and not the 1.jpg the application started with.
    main.Tag = two;
    app->ctx->windows.Show(Form3::kName);
    Form3& full = app->ctx->windows.get<Form3>();
    activate(full);
    ASSERT_TRUE(waitUntil([&] { return full.Image1->picture().path == two; }, 10000));
    QTest::keyClick(&full, Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(propertiesShown());
    EXPECT_EQ(properties().Caption(), QStringLiteral("Eigenschaften – 0.png"));
    activate(full);
    QTest::keyClick(&full, Qt::Key_H);
    ASSERT_TRUE(full.histogram->isVisible());
    const properties::Histogram& h = full.histogram->histogram();
    EXPECT_EQ(h.peak(properties::Histogram::Red), 200);  // 60 % of the picture
    EXPECT_EQ(h.peak(properties::Histogram::Blue), 90);
    // The smaller colour has red 30 and covers 8,000 of 20,000 pixels, more than the third asked
    // for (6,666).
    EXPECT_GT(h.counts[properties::Histogram::Red][30], h.pixels / 3);
    // Not in the corner the position overlay takes.
    full.showNote(QStringLiteral("1 / 3"));
    // The note is shown first so that the status label is laid out for a real text. geometry() is
    // relative to the parent widget, so the comparison holds only while both share one.
    EXPECT_FALSE(full.histogram->geometry().intersects(full.status->geometry()));
    QTest::keyClick(&full, Qt::Key_H);
    EXPECT_FALSE(full.histogram->isVisible());
}

}  // namespace
}  // namespace quorvane
