// The overview as a person uses it: G opens it over the shown picture's folder with that picture
// selected, an accessible list named by the files; Enter shows the selected picture as a
// browsing step does and closes it, Esc and G close it without a change; thumbnails come upright,
// a broken file gets a mark and no beep; S sorts and browsing follows; changes to the folder show.
#include "overview/overview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "overview/grid_layout.h"
#include "overview/shared_cache.h"
#include "overview/thumbnail_loader.h"
#include "platform/file_names.h"
#include "support/fake_platform.h"
#include "support/pictures.h"
#include "support/qt_printers.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"
#include "viewer/form1.h"
#include "viewer/form3.h"

namespace quorvane {
namespace {

using testing::TestApp;
using testing::waitUntil;

// utime takes whole seconds and sets access and modification time alike. The ASSERT only leaves
// this helper; the calling test goes on and is marked as failed.
void setModified(const QString& path, time_t when) {
    const utimbuf times{when, when};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

class OverviewTest : public ::testing::Test {
protected:
    // Writes eight files, of which the overview lists six: the hidden one and the text file must
    // stay out. open() waits for exactly that count, so a further listed picture here means
    // changing it there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // In natural order: 1.jpg 2.png 3.gif (broken) 10.bmp 11.jpg (turned by EXIF) b.png.
        testing::writePicture(path("1.jpg"), 300, 200, Qt::red);
        testing::writePicture(path("2.png"), 200, 300, Qt::blue);
        ASSERT_TRUE(testing::writeBytes(path("3.gif"), "GIF89a broken"));
        testing::writePicture(path("10.bmp"), 320, 160, Qt::green);
        QImage upright(120, 240, QImage::Format_RGB32);  // stored 240 x 120, turned by EXIF 6
        upright.fill(Qt::red);
        ASSERT_TRUE(testing::writeExifJpeg(path("11.jpg"), upright, 6));
        testing::writePicture(path("b.png"), 100, 100, Qt::yellow);
        ASSERT_TRUE(testing::writeBytes(path(".hidden.jpg"), "x"));
        ASSERT_TRUE(testing::writeBytes(path("notes.txt"), "text"));
        // Modified: b.png first, then 10.bmp, 1.jpg, 11.jpg, 2.png, 3.gif.
        const char* byTime[] = {"b.png", "10.bmp", "1.jpg", "11.jpg", "2.png", "3.gif"};
        // The steps of 1000 seconds keep the times distinct: b.png gets 1600000000 and 3.gif
        // 1600005000. This order differs from the one by name, so a sort by time can be told from
        // one by name.
        for (int i = 0; i < 6; ++i) setModified(path(byTime[i]), 1'600'000'000 + i * 1000);
    }
    void TearDown() override {
        // The test program's windows go with it; the overview is not among those it knows.
        if (app) app->ctx->windows.Unload(Overview::kName);
        testing::flushDeletes();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Loads and shows the main window on the given picture. It has to be the active window before
    // a test sends it keys, hence the wait.
    Form1& start(const QString& shown) {
        app = std::make_unique<TestApp>('"' + shown + '"');
        Form1& form = app->ctx->windows.get<Form1>();
        app->ctx->windows.Show(Form1::kName);
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }
    // G in `from`: the overview, once its folder is listed.
    Overview& open(QWidget& from) {
        // The caller may come back here after an earlier overview has closed, so the window is
        // made active again before G is sent.
        QApplication::setActiveWindow(&from);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&from));
        QTest::keyClick(&from, Qt::Key_G);
        Overview* overview = app->ctx->windows.ifLoaded<Overview>();
        // There is no overview to return a reference to, and an ASSERT can't be used in a function
        // that returns a value. The exception ends the test as failed.
        if (!overview) throw std::runtime_error("G opened no overview");
        // The names come in after the window is there, so tests may index names() only after this
        // wait.
        EXPECT_TRUE(waitUntil([&] { return overview->grid->names().size() == 6; }, 5000));
        return *overview;
    }
    // Sends the key to the grid, not to the window, and then runs the events it has queued. After
    // a key that closes the overview, the reference must not be used again.
    void press(Overview& overview, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(overview.grid, key, modifiers);
        QApplication::processEvents();
    }
    // Reads the names as a screen reader would, through the accessibility interface instead of the
    // model. Children that are not list items are skipped. selected is written only when an item
    // is selected, so it keeps the caller's value otherwise; with several selected the last one
    // wins.
    QStringList accessibleNames(Overview& overview, QString* selected) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(overview.grid);
        QStringList names;
        for (int i = 0; list && i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            if (!item || item->role() != QAccessible::ListItem) continue;
            names << item->text(QAccessible::Name);
            if (item->state().selected) *selected = names.last();
        }
        return names;
    }
    bool overviewOpen() const { return app->ctx->windows.isLoaded(Overview::kName); }

    // Declared before app and so destroyed after it: the folder outlives the program that shows
    // it.
    QTemporaryDir dir;
    std::unique_ptr<TestApp> app;
};

TEST_F(OverviewTest, GOpensTheFolderWithTheShownPictureSelected) {
    Form1& form = start(path("10.bmp"));
    Overview& overview = open(form);
    EXPECT_EQ(overview.Caption(), "Übersicht – " + QFileInfo(dir.path()).fileName());
    EXPECT_TRUE(overview.isVisible());
    EXPECT_EQ(overview.order->text(), "Sortiert nach Name");
    QString selected;
    // The broken 3.gif is listed like the others, and 10.bmp comes after it because numbers
    // compare by value.
    EXPECT_EQ(accessibleNames(overview, &selected),
              (QStringList{"1.jpg", "2.png", "3.gif", "10.bmp", "11.jpg", "b.png"}));
    EXPECT_EQ(selected, "10.bmp");
    EXPECT_EQ(overview.grid->selectedPath(), path("10.bmp"));
}

// The cases share one main window and build on each other, so their order matters. From 2.png, two
// steps right pass 3.gif and reach 10.bmp; Home then takes 1.jpg, which the remaining three cases
// must leave as it is.
TEST_F(OverviewTest, EnterShowsTheSelectedPictureAsAStepAndCloses) {
    Form1& form = start(path("2.png"));
    struct Case {
        std::vector<Qt::Key> keys;
        const char* shown;  // after the last key, in the main window
        bool closed;
    } cases[] = {
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, "10.bmp", true},
        {{Qt::Key_Home, Qt::Key_Enter}, "1.jpg", true},
        {{Qt::Key_End, Qt::Key_Left, Qt::Key_Escape}, "1.jpg", true},  // no change
        {{Qt::Key_Right, Qt::Key_G}, "1.jpg", true},
        {{Qt::Key_End, Qt::Key_Right}, "1.jpg", false},
    };
    for (const Case& c : cases) {
        Overview& overview = open(form);
        for (const Qt::Key key : c.keys) press(overview, key);
        // Windows that are closed are deleted later, so the pending deletions run before the check
        // and before the next G.
        testing::flushDeletes();
        EXPECT_EQ(overviewOpen(), !c.closed) << c.shown;
        EXPECT_EQ(form.Tag, path(c.shown));
        EXPECT_EQ(form.Caption(), "Quorvane - " + path(c.shown));
        // The last case sends no closing key: it shows that moving the selection alone changes
        // nothing in the main window.
        if (!c.closed) app->ctx->windows.Unload(Overview::kName);
    }
    // Stepping over the broken 3.gif and moving right from the last picture must both be silent.
    EXPECT_EQ(app->beeper->count, 0);
}

// Only the main window is unloaded here. The overview has to follow by itself, and a count of 0
// shows that no other window is left loaded either.
TEST_F(OverviewTest, ItGoesWithTheMainWindow) {
    Form1& form = start(path("1.jpg"));
    open(form);
    app->ctx->windows.Unload(Form1::kName);
    testing::flushDeletes();
    EXPECT_FALSE(overviewOpen());
    EXPECT_EQ(app->ctx->windows.loadedCount(), 0);
}

TEST_F(OverviewTest, PageKeysMoveTheSelectionByScreens) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    overview.resize(400, 300);  // two columns, about one row on screen
    QApplication::processEvents();
    // The page is worked out from the sizes the grid really has, since fonts and frames change
    // them: full rows on screen, at least one, times the columns. With one row of two columns that
    // is 2.
    const QSize cell = overview.grid->gridSize();
    const QSize seen = overview.grid->viewport()->size();
    const int columns = grid_layout::columns(seen.width(), cell.width());
    const int page = std::max(1, seen.height() / cell.height()) * columns;
    // Keeps names()[page] inside the six names; a larger window would make the index run past the
    // end.
    ASSERT_LT(page, 6);
    press(overview, Qt::Key_PageDown);
    EXPECT_EQ(overview.grid->selectedPath(), path(overview.grid->names()[page]));
    press(overview, Qt::Key_PageUp);
    EXPECT_EQ(overview.grid->selectedPath(), path("1.jpg"));
    // Down moves by one row, which is index 2 only while the grid has two columns. The width given
    // to resize must keep that true.
    press(overview, Qt::Key_Down);
    EXPECT_EQ(overview.grid->selectedPath(), path(overview.grid->names()[2]));
}

// The main window is hidden but stays loaded. The choice must reach both: the full view shows the
// picture, and the main window's Tag names it for when it comes back.
TEST_F(OverviewTest, TheFullViewOpensItAndShowsTheChoice) {
    Form1& form = start(path("1.jpg"));
    app->ctx->windows.Hide(Form1::kName);
    app->ctx->windows.Show(Form3::kName);
    Form3& full = app->ctx->windows.get<Form3>();
    QApplication::setActiveWindow(&full);
    Overview& overview = open(full);
    press(overview, Qt::Key_Right);
    press(overview, Qt::Key_Return);
    testing::flushDeletes();
    EXPECT_FALSE(overviewOpen());
    EXPECT_TRUE(full.isVisible());
    EXPECT_EQ(full.Image1->picture().path, path("2.png"));
    EXPECT_EQ(form.Tag, path("2.png"));
}

TEST_F(OverviewTest, ThumbnailsComeUprightAndABrokenFileIsMarkedWithoutABeep) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    const int side = overview.grid->side();
    // Finds a cell by file name, using the position in names() as the model's row.
    const auto cellOf = [&](const char* name) {
        const int row = int(overview.grid->names().indexOf(name));
        return overview.grid->visualRect(overview.grid->model()->index(row, 0));
    };
    // The red pixels of a cell: the thumbnail's box in it.
    const auto redBox = [&](const char* name) {
        const QImage shot = overview.grid->viewport()->grab(cellOf(name)).toImage();
        // A default QRect is null, and uniting it with another gives that other one, so the first
        // red pixel starts the box. Without red pixels its height stays 0, which keeps the wait
        // below going.
        QRect box;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)).red() > 200 && QColor(shot.pixel(x, y)).green() < 60)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Thumbnails arrive later, so this waits for the picture to be drawn. 11.jpg is stored lying
    // down: left unturned, its box would be only half the side high and the wait would run out. An
    // ASSERT, as the widths below mean nothing before that.
    ASSERT_TRUE(waitUntil([&] { return redBox("11.jpg").height() >= side - 2; }, 10000));
    EXPECT_EQ(redBox("11.jpg").width(), side / 2);  // upright: as tall as the square, half as wide
    EXPECT_EQ(redBox("1.jpg").width(), side);       // 300 x 200 fitted, not enlarged past it
    // The broken file: a mark in the palette's mid colour where its thumbnail would be, lines
    // longer than the square's side in all.
    const QColor mark = overview.grid->palette().color(QPalette::Mid);
    const auto marked = [&] {
        const QImage shot = overview.grid->viewport()->grab(cellOf("3.gif")).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c(shot.pixel(x, y));
                // The differences of the three channels are summed, and less than 30 counts as the
                // mark's colour, so slightly blended pixels at the edges of its lines count too.
                count += std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) +
                             std::abs(c.blue() - mark.blue()) <
                         30;
            }
        // With a side of 160, more than 320 pixels are needed, which a few stray pixels of a
        // similar colour don't reach.
        return count > 2 * side;
    };
    EXPECT_TRUE(waitUntil(marked, 10000));
    EXPECT_EQ(app->beeper->count, 0);
}

// The cases follow on from each other: S goes to the next sort key and keeps the direction,
// Shift+S turns the direction and keeps the key. From name ascending this leads to date taken,
// then descending, then modification time still descending, then ascending.
TEST_F(OverviewTest, SSortsAndBrowsingFollowsTheOrder) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    // No date taken in these files: by modification time, as with the next key.
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* label;
        QStringList names;
    } cases[] = {
        {{},
         "Sortiert nach Aufnahmedatum",
         {"b.png", "10.bmp", "1.jpg", "11.jpg", "2.png", "3.gif"}},
        {Qt::ShiftModifier,
         "Sortiert nach Aufnahmedatum, absteigend",
         {"3.gif", "2.png", "11.jpg", "1.jpg", "10.bmp", "b.png"}},
        {{},
         "Sortiert nach Änderungsdatum, absteigend",
         {"3.gif", "2.png", "11.jpg", "1.jpg", "10.bmp", "b.png"}},
        {Qt::ShiftModifier,
         "Sortiert nach Änderungsdatum",
         {"b.png", "10.bmp", "1.jpg", "11.jpg", "2.png", "3.gif"}},
    };
    for (const Case& c : cases) {
        press(overview, Qt::Key_S, c.modifiers);
        // The third case expects the same names as the second, so this wait can succeed at once
        // there; the label below is what shows that the key has changed.
        ASSERT_TRUE(waitUntil([&] { return overview.grid->names() == c.names; }, 5000))
            << c.label << ": " << overview.grid->names().join(' ').toStdString();
        EXPECT_EQ(overview.order->text(), QString::fromUtf8(c.label));
        // The selection goes with the file, not the row: 1.jpg is third in ascending order and
        // fourth in descending order.
        EXPECT_EQ(overview.grid->selectedPath(), path("1.jpg"));  // the selection stays
    }
    press(overview, Qt::Key_Escape);
    testing::flushDeletes();
    // In the main window → now goes by modification time: 1.jpg, then 11.jpg.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // By name the next picture would be 2.png, so reaching 11.jpg shows that the main window took
    // over the order chosen in the overview.
    QTest::keyClick(&form, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return form.Tag == path("11.jpg"); }, 5000))
        << form.Tag.toStdString();
}

// One file is added, one removed and one renamed, so there are six names before and after. The
// wait therefore compares the whole list, not its size. 20.png must move to the end, since 20
// sorts after 11.
TEST_F(OverviewTest, FilesAddedRemovedOrRenamedShowWhileItIsOpen) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    testing::writePicture(path("5.png"), 50, 50, Qt::blue);
    ASSERT_TRUE(QFile::remove(path("b.png")));
    ASSERT_TRUE(QFile::rename(path("2.png"), path("20.png")));
    const QStringList expected{"1.jpg", "3.gif", "5.png", "10.bmp", "11.jpg", "20.png"};
    EXPECT_TRUE(waitUntil([&] { return overview.grid->names() == expected; }, 5000))
        << overview.grid->names().join(' ').toStdString();
    EXPECT_EQ(overview.grid->selectedPath(), path("1.jpg"));
}

// Each case starts from the selection the one before left. That is why b comes first, so that 1
// has to move the selection, and why x comes last, to find b.png still selected.
TEST_F(OverviewTest, TypingSelectsTheFirstNameThatStartsSo) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    struct Case {
        const char* typed;
        const char* selected;
    } cases[] = {
        {"b", "b.png"},   {"1", "1.jpg"},  // the first of 1.jpg, 10.bmp and 11.jpg
        {"11", "11.jpg"}, {"10", "10.bmp"}, {"B", "b.png"},  // in any case
        {"x", "b.png"},                                      // no match: the selection stays
    };
    for (const Case& c : cases) {
        // A pause longer than the keyboard's input interval starts a new search.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        // The characters of one case follow without a pause, so 11 is a single search for names
        // starting with 11, not two searches for 1.
        QTest::keyClicks(overview.grid, c.typed);
        EXPECT_EQ(overview.grid->selectedPath(), path(c.selected)) << c.typed;
    }
}

TEST_F(OverviewTest, PlusMinusAndCtrlWheelChangeTheSizeWithinLimits) {
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    const int start = overview.grid->side();
    press(overview, Qt::Key_Plus);
    EXPECT_EQ(overview.grid->side(), start + grid_layout::kSideStep);
    // One step up and two down end one step below the start, which needs a starting side at least
    // one step above the minimum.
    press(overview, Qt::Key_Minus);
    press(overview, Qt::Key_Minus);
    EXPECT_EQ(overview.grid->side(), start - grid_layout::kSideStep);
    // From 512 down to 96 there are 13 steps of 32, so 20 presses reach the limit from any side
    // and the rest must change nothing.
    for (int i = 0; i < 20; ++i) press(overview, Qt::Key_Minus);
    EXPECT_EQ(overview.grid->side(), grid_layout::kMinSide);
    const QPoint at = overview.grid->viewport()->rect().center();
    for (int i = 0; i < 20; ++i) {
        // An angle of 120 is one notch of a common mouse wheel, and Ctrl makes it a change of size
        // instead of scrolling. The event goes to the viewport, where a scroll area gets its wheel
        // events.
        QWheelEvent up(at, overview.grid->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overview.grid->viewport(), &up);
    }
    EXPECT_EQ(overview.grid->side(), grid_layout::kMaxSide);
    // The grid reflows: fewer columns of the larger cells.
    EXPECT_EQ(overview.grid->gridSize(),
              grid_layout::cellSize(grid_layout::kMaxSide, overview.grid->fontMetrics().height()));
}

// Names and modification times of everything under folder.
QStringList folderState(const QString& folder) {
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        state << it.filePath() + ' ' +
                     QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so the lists are sorted to be comparable.
    state.sort();
    return state;
}

TEST_F(OverviewTest, ValidThumbnailsOfTheSharedCacheAreUsedAndNeverWritten) {
    QTemporaryDir cache;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    // Set before start(), so that the program finds this cache from its first thumbnail on. The
    // guard puts the earlier value back however the test ends, as the variable belongs to the
    // whole process.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", cacheBefore); });
    // 1.jpg, 2.png and 10.bmp have valid cyan thumbnails in "large"; 11.jpg one that is stale.
    ASSERT_TRUE(QDir(cache.path()).mkpath("thumbnails/large"));
    // Writes a cache entry as PNG with the picture's URI and modification time as text, the two
    // values an entry is checked against. The cyan fill occurs in none of the test pictures, so
    // the colour on screen tells where a thumbnail came from.
    const auto thumbnail = [&](const char* name, qint64 mtime) -> QString {
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(Qt::cyan);
        image.setText("Thumb::URI", shared_cache::uriFor(path(name)));
        image.setText("Thumb::MTime", QString::number(mtime));
        const QString file =
            shared_cache::candidates(cache.path() + "/thumbnails", path(name), 256).first();
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    };
    const auto modified = [&](const char* name) {
        return QFileInfo(path(name)).lastModified().toSecsSinceEpoch();
    };
    QStringList fromCache;
    for (const char* name : {"1.jpg", "2.png", "10.bmp"})
        fromCache << thumbnail(name, modified(name));
    // One second off the file's real time is enough to make the entry stale.
    thumbnail("11.jpg", modified("11.jpg") - 1);
    // Taken once the entries are written and before the program starts, so a later difference can
    // only come from the program.
    const QStringList before = folderState(cache.path());

    std::mutex mutex;
    QStringList decoded;
    // The hook can be called from loading threads while the test reads the list, so both sides
    // take the mutex.
    ThumbnailLoader::setBeforeDecode([&](const QString& file) {
        std::lock_guard lock(mutex);
        decoded << file;
    });
    // The hook refers to mutex and decoded. Being declared after them, this guard runs first and
    // takes the hook away before they are destroyed.
    const auto unhook = qScopeGuard([] { ThumbnailLoader::setBeforeDecode(nullptr); });
    Form1& form = start(path("1.jpg"));
    Overview& overview = open(form);
    const auto decodedSorted = [&] {
        std::lock_guard lock(mutex);
        // Copied under the lock and sorted because the order of decoding isn't fixed.
        QStringList sorted = decoded;
        sorted.sort();
        return sorted;
    };
    // The others are decoded themselves: the broken one, and 11.jpg past its stale thumbnail.
    QStringList expected = fromCache + QStringList{path("11.jpg"), path("3.gif"), path("b.png")};
    expected.sort();
    EXPECT_TRUE(waitUntil([&] { return decodedSorted() == expected; }, 10000))
        << decodedSorted().join('\n').toStdString();
    // The cyan thumbnail shows for 1.jpg.
    const int row = int(overview.grid->names().indexOf("1.jpg"));
    const auto cyanShown = [&] {
        const QImage shot =
            overview.grid->viewport()
                ->grab(overview.grid->visualRect(overview.grid->model()->index(row, 0)))
                .toImage();
        // Samples a point near the middle of the square, which the 3:2 thumbnail covers. PNG loses
        // nothing, so the colour can be compared exactly.
        return QColor(shot.pixel(shot.width() / 2, (overview.grid->side() + 16) / 2)) ==
               QColor(Qt::cyan);
    };
    EXPECT_TRUE(waitUntil(cyanShown, 5000));
    // Checked last, when the pictures without a valid entry have been handled too: neither a new
    // thumbnail nor a note of the broken file may have been stored.
    EXPECT_EQ(folderState(cache.path()), before);
}

}  // namespace
}  // namespace quorvane
