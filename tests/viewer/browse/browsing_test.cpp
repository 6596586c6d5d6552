// Stepping through a folder from the main window and the full view with keys and the wheel: a
// step shows a file as "Öffnen" does, a broken file beeps once and shows no picture but a text
// that says why, the ends and a missing picture do nothing, and keys pressed during a decode show
// only the last target. The full view and the main window show where a step went.
#include "viewer/browse/browsing.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <functional>

#include "pictures/picture_loader.h"
#include "platform/busy_scope.h"
#include "platform/file_names.h"
#include "platform/timer_control.h"
#include "platform/twips.h"
#include "support/fake_platform.h"
#include "support/pictures.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"
#include "viewer/browse/picture_copy.h"
#include "viewer/form1.h"
#include "viewer/form3.h"
#include "viewer/view/picture_cache.h"

namespace quorvane {
namespace {

using testing::waitUntil;

using testing::TestApp;
using testing::writeBytes;
using testing::writePicture;

// Counts the caption changes of a window.
struct CaptionChanges : QObject {
    explicit CaptionChanges(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) ++count;
        return false;
    }
    int count = 0;
};

class Browsing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // In natural order: 1.jpg 2.png 3.gif (broken) 10.bmp 11.tif; notes.txt is no picture.
        writePicture(dir.filePath("10.bmp"), 200, 100, Qt::green);
        writePicture(dir.filePath("2.png"), 100, 200, Qt::blue);
        writePicture(dir.filePath("1.jpg"), 300, 200, Qt::red);
        writePicture(dir.filePath("11.tif"), 120, 90, Qt::yellow);
        ASSERT_TRUE(writeBytes(dir.filePath("3.gif"), "GIF89a broken"));
        ASSERT_TRUE(writeBytes(dir.filePath("notes.txt"), "text"));
    }
    QString path(const char* name) const { return dir.filePath(name); }

    // The program started with path on its command line, the main window shown and active.
    Form1& start(const QString& path) {
        app = std::make_unique<TestApp>(path.isEmpty() ? QString() : '"' + path + '"');
        Form1& form = app->ctx->windows.get<Form1>();
        app->ctx->windows.Show(Form1::kName);
        activate(form);
        return form;
    }
    static void activate(QWidget& window) {
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void press(QWidget& window, Qt::Key key) {
        QTest::keyClick(&window, key);
        QApplication::processEvents();
    }
    Form1& form1() { return app->ctx->windows.get<Form1>(); }
    void expectShown(const QString& shown) {
        EXPECT_EQ(form1().Tag, shown);
        EXPECT_EQ(form1().Caption(), "Quorvane - " + shown);
        EXPECT_EQ(form1().Image1->picture().path, shown);
    }

    QTemporaryDir dir;
    std::unique_ptr<TestApp> app;
};

TEST_F(Browsing, KeysStepThroughTheFolderAndStopAtTheEnds) {
    Form1& form = start(path("2.png"));
    struct Case {
        Qt::Key key;
        const char* shown;              // the picture shown after the key; null for none
        int beeps;                      // beeps so far
        const char* caption = nullptr;  // when it is not the picture's
    };
    const Case cases[] = {
        {Qt::Key_Left, "1.jpg", 0},
        {Qt::Key_Left, "1.jpg", 0},  // the first: nothing, no beep, no wrap-around
        {Qt::Key_PageDown, "2.png", 0},
        {Qt::Key_Right, nullptr, 1, "3.gif"},  // broken: its caption, a beep, no picture
        {Qt::Key_Right, "10.bmp", 1},
        {Qt::Key_End, "11.tif", 1},
        {Qt::Key_Right, "11.tif", 1},  // the last
        {Qt::Key_End, "11.tif", 1},
        {Qt::Key_PageUp, "10.bmp", 1},
        {Qt::Key_Home, "1.jpg", 1},
        {Qt::Key_Home, "1.jpg", 1},
    };
    for (const Case& c : cases) {
        press(form, c.key);
        const QString shown = c.shown ? path(c.shown) : QString();
        const QString captioned = c.caption ? path(c.caption) : shown;
        EXPECT_EQ(form.Tag, captioned) << c.caption;
        EXPECT_EQ(form.Caption(), "Quorvane - " + captioned);
        EXPECT_EQ(form.Image1->picture().path, shown);
        EXPECT_EQ(form.notice->isVisible(), !c.shown) << c.caption;
        EXPECT_EQ(app->beeper->count, c.beeps) << c.shown;
    }
}

TEST_F(Browsing, ShowsWhatOpenWouldShow) {
    Form1& opened = start(path("2.png"));
    app->chooser->answer({path("10.bmp")});
    opened.Command1_Click();
    const QSize size = opened.Image1->size();
    const QImage pixels = opened.Image1->picture().pixels;

    Form1& form = start(path("2.png"));
    press(form, Qt::Key_Right);  // the broken one between leaves nothing behind
    press(form, Qt::Key_Right);
    expectShown(path("10.bmp"));
    EXPECT_EQ(form.Image1->size(), size);
    EXPECT_EQ(form.Image1->picture().pixels, pixels);
}

TEST_F(Browsing, NothingHappensWithoutAPicture) {
    Form1& form = start(QString());
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Home}) press(form, key);
    QWheelEvent wheel({10, 10}, form.Image1->mapToGlobal(QPoint(10, 10)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Image1, &wheel);
    QApplication::processEvents();
    EXPECT_EQ(form.Tag, QString());
    EXPECT_EQ(form.Caption(), "Quorvane");
    EXPECT_EQ(app->beeper->count, 0);
}

TEST_F(Browsing, SpaceInTheMainWindowStillPressesTheFocusedButton) {
    Form1& form = start(path("1.jpg"));
    form.Command1->setFocus();
    app->chooser->answer({path("11.tif")});
    press(*form.Command1, Qt::Key_Space);
    EXPECT_EQ(app->chooser->requests.size(), 1);  // "Öffnen" was pressed, no step was made
    expectShown(path("11.tif"));
}

TEST_F(Browsing, TheWheelStepsOncePerNotch) {
    Form1& form = start(path("1.jpg"));
    const auto turn = [&](int delta) {
        QWheelEvent wheel({10, 10}, form.Image1->mapToGlobal(QPoint(10, 10)), {}, {0, delta},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.Image1, &wheel);
        QApplication::processEvents();
    };
    turn(-120);  // down: next
    expectShown(path("2.png"));
    turn(-60);  // half a notch of a fine wheel: not yet
    expectShown(path("2.png"));
    turn(-60);
    EXPECT_EQ(form.Tag, path("3.gif"));
    turn(-240);  // two notches at once
    expectShown(path("11.tif"));
    turn(120);  // up: previous
    expectShown(path("10.bmp"));
}

TEST_F(Browsing, KeysDuringADecodeShowOnlyTheLastTarget) {
    Form1& form = start(path("1.jpg"));
    CaptionChanges captions(form);
    // Three key presses before the event loop runs, as while a decode blocks it.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&form, Qt::Key_Right);
    QApplication::processEvents();
    expectShown(path("10.bmp"));
    EXPECT_EQ(captions.count, 1);
    EXPECT_EQ(app->beeper->count, 0) << "the broken picture on the way was never shown";
}

// The pictures a window paints.
struct PaintedPictures : QObject {
    explicit PaintedPictures(ImageControl& image) : image(image) { image.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) paths.insert(image.picture().path);
        return false;
    }
    ImageControl& image;
    QSet<QString> paths;
};

// A step key that comes through the window system while a step's picture decodes overtakes it:
// that picture is given up, never painted, and the next one shows, with no beep.
TEST_F(Browsing, AStepKeyDuringADecodeOvertakesIt) {
    // After 1.jpg in the order; written in moments, but it takes a worker long to decode.
    ASSERT_TRUE(testing::writePlainPng(path("1a.png"), {16384, 16384}, qRgb(0, 0, 255), {}));
    Form1& form = start(path("1.jpg"));
    PaintedPictures painted(*form.Image1);
    // The second key comes while the first one's picture decodes.
    QTimer::singleShot(100, &form, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_Right); });
    QTest::keyClick(form.windowHandle(), Qt::Key_Right);  // to 1a.png
    ASSERT_TRUE(waitUntil([&] { return form.Image1->picture().path == path("2.png"); }, 20000));
    expectShown(path("2.png"));
    EXPECT_FALSE(painted.paths.contains(path("1a.png")));
    EXPECT_EQ(app->beeper->count, 0);
    // The ends still hold: the last key press that leads nowhere overtakes nothing.
    press(form, Qt::Key_End);
    expectShown(path("11.tif"));
}

TEST_F(Browsing, ANeighbourDecodedAheadShowsWithoutANewDecode) {
    Form1& form = start(path("1.jpg"));
    press(form, Qt::Key_Right);
    QThreadPool::globalInstance()->waitForDone();
    const int hits = picture_cache::hits();
    press(form, Qt::Key_Left);  // the previous one, decoded ahead for the main window
    expectShown(path("1.jpg"));
    EXPECT_EQ(picture_cache::hits(), hits + 1);
}

// What the full view shows when the main window's caption changes.
struct FullViewAtMainCaption : QObject {
    FullViewAtMainCaption(QWidget& main, Form3& full) : full(full) {
        main.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) shown << full.Image1->picture().path;
        return false;
    }
    Form3& full;
    QStringList shown;
};

// In fullscreen the neighbours are decoded ahead at the size the screen shows them, not the
// window's; and the full view on screen shows the picture before the main window behind it
// decodes its own.
TEST_F(Browsing, AFullscreenStepShowsANeighbourDecodedAheadForTheScreen) {
    for (const char* name : {"big1.jpg", "big2.jpg"})
        writePicture(dir.filePath(QString::fromLatin1(name)), 2000, 3000, Qt::red);
    Form1& form = start(path("big1.jpg"));
    form.Command3_Click();
    Form3& full = app->ctx->windows.get<Form3>();
    activate(full);
    full.setFullScreen(true);
    press(full, Qt::Key_Right);
    QThreadPool::globalInstance()->waitForDone();
    const int hits = picture_cache::hits();
    const FullViewAtMainCaption order(form, full);
    press(full, Qt::Key_Left);
    EXPECT_EQ(full.Image1->picture().path, path("big1.jpg"));
    EXPECT_EQ(picture_cache::hits(), hits + 1);
    EXPECT_EQ(order.shown, QStringList{path("big1.jpg")});
    expectShown(path("big1.jpg"));
}

TEST_F(Browsing, AFileDroppedOntoTheMainWindowOpens) {
    Form1& form = start(path("1.jpg"));
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter({20, 20}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent event({20, 20}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
        return enter.isAccepted() && event.isAccepted();
    };
    EXPECT_TRUE(drop({QUrl::fromLocalFile(path("11.tif")), QUrl::fromLocalFile(path("2.png"))}));
    expectShown(path("11.tif"));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(dir.path())}));
    EXPECT_FALSE(drop({QUrl("https://example.org/2.png")}));
    expectShown(path("11.tif"));
    EXPECT_TRUE(drop({QUrl::fromLocalFile(path("3.gif"))}));  // as a step: a beep, no picture
    EXPECT_EQ(form.Tag, path("3.gif"));
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_EQ(form.notice->text(), "Kein Bild: 3.gif kann nicht angezeigt werden.");
    EXPECT_EQ(app->beeper->count, 1);
}

TEST_F(Browsing, CtrlCCopiesThePictureAndItsFile) {
    Form1& empty = start(QString());
    QGuiApplication::clipboard()->setText("vorher");
    QTest::keyClick(&empty, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher") << "no picture: nothing copied";

    Form1& form = start(path("1.jpg"));
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(300, 200));  // the stored size, not the shown one
    const QColor centre = image.pixelColor(150, 100);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green() + centre.blue(), 30);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path("1.jpg"))});
}

// A name that is not UTF-8, Latin-1 "äöü" here, is listed, stepped onto and shown by its bytes,
// and copied as a URL of those bytes.
TEST_F(Browsing, StepsOntoAndCopiesAPictureWhoseNameIsLatin1) {
    const QString utf8 =
        writePicture(dir.filePath(QString::fromUtf8("12-äöü.png")), 80, 60, Qt::cyan);
    ASSERT_FALSE(utf8.isEmpty());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    ASSERT_FALSE(writePicture(dir.filePath("latin1.png"), 90, 70, Qt::magenta).isEmpty());
    ASSERT_EQ(::rename(folder + "latin1.png", folder + "13-\xe4\xf6\xfc.png"), 0);
    const QString latin1 = file_names::fromLocalBytes(folder + "13-\xe4\xf6\xfc.png");

    Form1& form = start(utf8);
    press(form, Qt::Key_Right);
    expectShown(latin1);
    EXPECT_EQ(app->beeper->count, 0);
    EXPECT_EQ(form.Image1->picture().size, QSize(90, 70));
    const QImage& shown = form.Image1->picture().pixels;
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::magenta));

    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(QByteArray::fromPercentEncoding(data->urls().front().toEncoded()),
              "file://" + folder + "13-\xe4\xf6\xfc.png");
    press(form, Qt::Key_Left);
    expectShown(utf8);
}

TEST(PictureCopy, LargePicturesAreCopiedWithinTheWholeFrameLimit) {
    struct Case {
        QSize picture, copied;
    } cases[] = {
        {{640, 480}, {640, 480}},
        {{8192, 4096}, {8192, 4096}},  // exactly 128 MB
        {{16384, 8192}, {8192, 4096}},
        {{20000, 15000}, {6688, 5016}},
    };
    for (const Case& c : cases) {
        const QSize copied = picture_copy::copiedSize(c.picture);
        EXPECT_EQ(copied, c.copied) << c.picture.width();
        EXPECT_LE(qint64(copied.width()) * copied.height() * 4, picture_loader::kMaxDecodedBytes);
    }
}

TEST_F(Browsing, TheFullViewStepsTheMainWindowToo) {
    Form1& form = start(path("1.jpg"));
    form.Command3_Click();
    Form3& full = app->ctx->windows.get<Form3>();
    activate(full);
    press(full, Qt::Key_Space);
    EXPECT_EQ(full.Caption(), path("2.png"));
    EXPECT_EQ(full.Image1->picture().path, path("2.png"));
    press(full, Qt::Key_Space);  // broken: both captions, one beep, no picture in either
    EXPECT_EQ(full.Caption(), path("3.gif"));
    EXPECT_TRUE(full.Image1->picture().isEmpty());
    EXPECT_TRUE(form.Image1->picture().isEmpty());
    EXPECT_EQ(full.notice->text(), "Kein Bild: 3.gif kann nicht angezeigt werden.");
    EXPECT_TRUE(full.notice->isVisible());
    EXPECT_EQ(app->beeper->count, 1);
    press(full, Qt::Key_Backspace);
    EXPECT_EQ(full.Image1->picture().path, path("2.png"));
    expectShown(path("2.png"));

    // While the slideshow runs, its full view does not step.
    app->ctx->windows.Load(QStringLiteral("Form4"));
    auto* timer = app->ctx->windows.ifLoaded(QStringLiteral("Form4"))
                      ->findChild<TimerControl*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    timer->setInterval(5000);
    press(full, Qt::Key_Right);
    EXPECT_EQ(full.Caption(), path("2.png"));
    timer->setEnabled(false);
    press(full, Qt::Key_Right);
    EXPECT_EQ(full.Caption(), path("3.gif"));
}

// The places of a window's controls, to see that nothing shown over the picture moves them.
QList<QRect> placesOf(QWidget& window, const QSet<QWidget*>& leaving) {
    QList<QRect> places;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (!leaving.contains(child)) places << child->geometry();
    return places;
}

// A step onto a text file named like a picture, by key, wheel or drop: no picture, the reason in
// its place, one beep, no control moved; the next picture takes the reason away.
TEST_F(Browsing, AStepOntoAFileThatCannotBeShownShowsNoPictureAndSaysWhy) {
    ASSERT_TRUE(writeBytes(path("Notiz.jpg"), "Einkaufen: Milch, Brot"));  // after 11.tif
    enum class How { Key, Wheel, Drop };
    for (const How how : {How::Key, How::Wheel, How::Drop}) {
        Form1& form = start(path("11.tif"));
        const QList<QRect> places = placesOf(form, {form.notice, form.status, form.Image1});
        if (how == How::Key) {
            press(form, Qt::Key_Right);
        } else if (how == How::Wheel) {
            QWheelEvent wheel({10, 10}, form.Image1->mapToGlobal(QPoint(10, 10)), {}, {0, -120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form.Image1, &wheel);
            QApplication::processEvents();
        } else {
            browsing::show(*app->ctx, path("Notiz.jpg"));  // as a drop shows the file
        }
        const int c = int(how);
        EXPECT_EQ(form.Caption(), "Quorvane - " + path("Notiz.jpg")) << c;
        EXPECT_TRUE(form.Image1->picture().isEmpty()) << c;
        EXPECT_TRUE(form.notice->isVisible()) << c;
        EXPECT_EQ(form.notice->text(), "Kein Bild: Notiz.jpg kann nicht angezeigt werden.") << c;
        EXPECT_EQ(app->beeper->count, 1) << c;
        EXPECT_EQ(placesOf(form, {form.notice, form.status, form.Image1}), places) << c;
        const QRect box = twipsRect(600, 720, 5055, 3495);
        EXPECT_TRUE(box.contains(form.notice->geometry())) << c;
        press(form, Qt::Key_Left);
        expectShown(path("11.tif"));
        EXPECT_FALSE(form.notice->isVisible()) << c;
    }
}

// "Öffnen", the command line and the full view's load keep the shown picture and only beep.
TEST_F(Browsing, OpenAndTheCommandLineOfAFileThatCannotBeShownKeepThePicture) {
    ASSERT_TRUE(writeBytes(path("Notiz.jpg"), "text"));
    Form1& form = start(path("1.jpg"));
    app->chooser->answer({path("Notiz.jpg")});
    form.Command1_Click();
    EXPECT_EQ(form.Tag, path("Notiz.jpg"));
    EXPECT_EQ(form.Image1->picture().path, path("1.jpg"));
    EXPECT_FALSE(form.notice->isVisible());
    EXPECT_EQ(app->beeper->count, 1);
    form.Command3_Click();
    Form3& full = app->ctx->windows.get<Form3>();
    EXPECT_TRUE(full.Image1->picture().isEmpty());
    EXPECT_FALSE(full.notice->isVisible());
    EXPECT_EQ(app->beeper->count, 2);

    Form1& started = start(path("Notiz.jpg"));
    EXPECT_FALSE(started.notice->isVisible());
    EXPECT_EQ(app->beeper->count, 1);
}

// Esc half a second into a long decode: no picture, "Laden abgebrochen", one beep; in the full
// view the main window behind it does not begin the same decode again.
TEST_F(Browsing, EscAbandoningAStepsDecodeSaysSo) {
    // After 1.jpg in the order; written in moments, but it takes a worker seconds to decode.
    ASSERT_TRUE(testing::writePlainPng(path("1a.png"), {16384, 16384}, qRgb(0, 0, 255), {}, 4));
    for (const bool fullView : {false, true}) {
        Form1& form = start(path("1.jpg"));
        QWidget* window = &form;
        if (fullView) {
            form.Command3_Click();
            window = &app->ctx->windows.get<Form3>();
            activate(*window);
        }
        QTimer::singleShot(BusyScope::kCancelAfterMs + 100, window, [window] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &esc);
        });
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        waitUntil([&] { return !form.notice->text().isEmpty(); }, 20000);
        EXPECT_EQ(form.notice->text(), "Laden abgebrochen: 1a.png") << fullView;
        EXPECT_TRUE(form.Image1->picture().isEmpty()) << fullView;
        EXPECT_EQ(form.Tag, path("1a.png"));
        EXPECT_EQ(app->beeper->count, 1) << fullView;
        if (fullView) {
            const Form3& full = app->ctx->windows.get<Form3>();
            EXPECT_EQ(full.notice->text(), "Laden abgebrochen: 1a.png");
            EXPECT_TRUE(full.Image1->picture().isEmpty());
        }
    }
}

// With no current path but a picture shown, as the slideshow's end leaves the main window, the
// keys and the wheel step from the picture shown.
TEST_F(Browsing, WithNoCurrentPathAStepGoesFromThePictureShown) {
    for (const bool wheel : {false, true}) {
        Form1& form = start(path("1.jpg"));
        form.Tag = QString();
        if (wheel) {
            QWheelEvent turn({10, 10}, form.Image1->mapToGlobal(QPoint(10, 10)), {}, {0, -120},
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form.Image1, &turn);
            QApplication::processEvents();
        } else {
            press(form, Qt::Key_Right);
        }
        expectShown(path("2.png"));
    }
}

// The neighbours of the picture named on the command line decode ahead once the main window is
// shown: the first step finds its picture decoded.
TEST_F(Browsing, TheCommandLinesPictureHasItsNeighboursDecodedAhead) {
    Form1& form = start(path("2.png"));
    const QStringList neighbours{path("3.gif"), path("1.jpg")};
    EXPECT_TRUE(waitUntil([&] { return picture_cache::pendingPaths() == neighbours; }, 10000))
        << picture_cache::pendingPaths().join(' ').toStdString();
    const int hits = picture_cache::hits();
    press(form, Qt::Key_Left);
    expectShown(path("1.jpg"));
    EXPECT_EQ(picture_cache::hits(), hits + 1);
}

// Ctrl+O is "Öffnen", F11 "Vollbild".
TEST_F(Browsing, CtrlOOpensAndF11ShowsTheFullView) {
    Form1& form = start(path("1.jpg"));
    app->chooser->answer({path("10.bmp")});
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(app->chooser->requests.size(), 1);
    expectShown(path("10.bmp"));
    QTest::keyClick(&form, Qt::Key_F11);
    const Form3& full = app->ctx->windows.get<Form3>();
    EXPECT_TRUE(full.isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(full.Image1->picture().path, path("10.bmp"));
}

// A folder of 41 pictures: after a step the main window tells where the picture is, the full view
// where and how large, after a step, a zoom and a resize.
TEST(BrowsingPosition, TheOverlayTellsWhereAndHowLarge) {
    QTemporaryDir dir;
    QStringList pictures;
    for (int i = 1; i <= 41; ++i) {
        pictures << dir.filePath(QStringLiteral("Bild %1.png").arg(i));
        writePicture(pictures.last(), 400, 300, Qt::darkCyan);
    }
    TestApp app('"' + pictures[3] + '"');
    Form1& form = app.ctx->windows.get<Form1>();
    app.ctx->windows.Show(Form1::kName);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QList<QRect> places = placesOf(form, {form.status, form.notice});
    QTest::keyClick(&form, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(form.Image1->picture().path, pictures[4]);
    EXPECT_TRUE(form.status->isVisible());
    EXPECT_EQ(form.status->text(), "5 / 41");
    EXPECT_TRUE((form.Image1->geometry() & form.client->rect()).contains(form.status->geometry()));
    EXPECT_EQ(placesOf(form, {form.status, form.notice}), places);

    form.Command3_Click();
    Form3& full = app.ctx->windows.get<Form3>();
    QApplication::setActiveWindow(&full);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&full));
    struct Case {
        std::function<void()> act;
        const char* text;
    };
    const Case cases[] = {
        {[&] { QTest::keyClick(&full, Qt::Key_1); }, "5 / 41 · 100 %"},
        {[&] { QTest::keyClick(&full, Qt::Key_Plus); }, "5 / 41 · 125 %"},
        {[&] { QTest::keyClick(&full, Qt::Key_0); }, "5 / 41 · 188,8 %"},
        {[&] { QTest::keyClick(&full, Qt::Key_Right); }, "6 / 41 · 188,8 %"},
        {[&] { QTest::keyClick(&full, Qt::Key_End); }, "41 / 41 · 188,8 %"},
        // the scale the picture has after the resize
        {[&] { full.resize(full.width(), full.height() / 2); }, nullptr},
    };
    for (const Case& c : cases) {
        full.status->hide();
        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(full.status->isVisible()) << c.text;
        EXPECT_EQ(full.status->text(), c.text ? QString::fromUtf8(c.text) : full.statusText());
        EXPECT_TRUE(full.status->text().startsWith(QStringLiteral("41 / 41 · ")) || c.text);
        EXPECT_TRUE(full.rect().contains(full.status->geometry())) << c.text;
    }
    // It fades.
    EXPECT_TRUE(waitUntil([&] { return !full.status->isVisible(); }, 5000));
}

}  // namespace
}  // namespace quorvane
