// The media player window and the main window's "Andere Medien öffnen", offscreen, over the
// recording media interface and the real short-path lookup on real files.
#include "media/form2.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

using testing::TestApp;

// Drives the player through real button clicks and checks what reached the recorders in app_:
// media commands, message boxes, beeps and file dialog requests. SetUp creates two empty files and
// shows the main window, whose Command2 then loads and shows the player. Both windows share the
// main window's CommonDialog1, so a choice made in one is what the other plays. A test queues the
// next file choice with chooser->answer(); a click with nothing queued counts as a cancelled
// dialog. The recorded commands pile up until a test clears them, so each comparison covers
// everything since the last clear.
class Form2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Spaces and an umlaut in the name make the expected commands depend on the local 8-bit
        // encoding and on the path going out without quotes.
        song_ = touch(dir_.filePath(QStringLiteral("Lied für dich.mp3")));
        film_ = touch(dir_.filePath(QStringLiteral("Film.mpg")));
        windows().Show(Form1::kName);
    }

    // Leaves an empty file behind; the QFile closes it on return. The file has to exist because
    // the short-path lookup used here is the real one.
    static QString touch(const QString& path) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    // An existing file whose absolute path has exactly `length` characters.
    QString fileWithPathLength(int length) {
        QString folder = dir_.path();
        while (length - folder.size() > 100) folder += '/' + QString(60, QChar('d'));
        QDir().mkpath(folder);
        // The loop adds 61 characters at a time until at most 100 are left, so the file name stays
        // short enough for a file system. For a temporary folder of 20 characters and a length of
        // 256 the folder grows to 81, 142 and 203; the name then gets 256 - 203 - 1 = 52
        // characters, the 1 being the slash.
        return touch(folder + '/' + QString(length - folder.size() - 1, QChar('f')));
    }

    WindowRegistry& windows() { return app_.ctx->windows; }
    Form1& form1() { return windows().get<Form1>(); }
    Form2& form2() { return windows().get<Form2>(); }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The full sequence when a running file is replaced: the alias is stopped and closed before it
    // is opened again for the new path. A plain "Start" sends only the last two.
    QByteArrayList commandsFor(const QString& path) {
        return {"stop MyAlias", "close MyAlias", openCommand(path), "play MyAlias from 0"};
    }
    static QByteArray openCommand(const QString& path) {
        return "open " + path.toLocal8Bit() + " type MPEGVideo alias MyAlias";
    }

    // Declared before app_ so that it is destroyed after it: the windows are gone before the
    // folder and its files are removed.
    QTemporaryDir dir_;
    TestApp app_;
    QString song_, film_;
};

TEST_F(Form2Test, EveryLoadOfThePlayerSetsTheMainWindowsDialogToMediaFiles) {
    const QString pictures = QStringLiteral("Bilder (*.jpg)|*.jpg");
    const QString media = QStringLiteral("Medien/alle Dateien *.*|*.*");
    CommonDialog& dialog = form1().CommonDialog1;
    // Overwriting the filter makes a run of the player's load handler visible: the media filter
    // comes back only if the handler ran.
    dialog.Filter = pictures;
    windows().Load(Form2::kName);
    EXPECT_EQ(dialog.Filter, media);

    dialog.Filter = pictures;
    windows().Show(Form2::kName);  // already loaded: its load handler does not run again
    EXPECT_EQ(dialog.Filter, pictures);

    windows().Unload(Form2::kName);
    testing::flushDeletes();
    windows().Show(Form2::kName);  // loaded afresh
    EXPECT_EQ(dialog.Filter, media);
}

TEST_F(Form2Test, AndereMedienOeffnenShowsThePlayerWithTheChosenFileAndPlaysNothing) {
    app_.chooser->answer({song_});
    click(form1().Command2);

    ASSERT_TRUE(windows().isLoaded(Form2::kName));
    EXPECT_TRUE(form2().isVisible());
    EXPECT_EQ(form2().Label1->text(), song_);
    EXPECT_EQ(form1().CommonDialog1.Filter, QStringLiteral("Medien/alle Dateien *.*|*.*"));
    EXPECT_EQ(app_.chooser->requests.size(), 1);
    // Choosing a file here only fills the label and the dialog's FileName; the first command goes
    // out with "Start".
    EXPECT_TRUE(app_.media->commands.isEmpty());
    EXPECT_TRUE(app_.boxes->shown.isEmpty());
}

TEST_F(Form2Test, AFileNameThatLooksLikeMarkupIsShownAsItIs) {
    // What a screen reader reads is what is drawn: markup would show "x.wav" in bold.
    auto shown = [](QLabel* label) {
        return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    };
    // Neither of these two files is created. The label has to show the chosen name whether or not
    // the file can be played.
    const QString markup = dir_.filePath(QStringLiteral("<b>x</b>.wav"));
    app_.chooser->answer({markup});
    click(form1().Command2);
    EXPECT_EQ(shown(form2().Label1), markup);

    const QString link = dir_.filePath(QStringLiteral("<a href=\"x\">Lied</a>.mp3"));
    app_.chooser->answer({link});
    click(form2().Command3);  // "Neue öffnen"
    EXPECT_EQ(shown(form2().Label1), link);
}

TEST_F(Form2Test, CancellingAndereMedienOeffnenShowsThePreviousFileNameAndLeavesPlayback) {
    click(form1().Command2);  // cancelled, nothing chosen ever
    EXPECT_TRUE(form2().isVisible());
    EXPECT_EQ(form2().Label1->text(), QString());

    app_.chooser->answer({song_});
    click(form1().Command2);
    click(form2().Command1);  // "Start"
    // A copy of the open and play commands sent so far; comparing with it after the cancelled
    // dialog proves that no stop, close or second open followed.
    const QByteArrayList playing = app_.media->commands;

    click(form1().Command2);  // cancelled again
    EXPECT_EQ(form2().Label1->text(), song_);
    EXPECT_EQ(app_.media->commands, playing);
}

TEST_F(Form2Test, StartPlaysTheDialogsCurrentFileNameStopStopsAndCloses) {
    app_.chooser->answer({song_});
    click(form1().Command2);
    click(form2().Command1);
    // "Start" alone sends no stop or close first; only the open and the play are expected.
    EXPECT_EQ(app_.media->commands, QByteArrayList({openCommand(song_), "play MyAlias from 0"}));

    // The main window's picture dialog writes the same FileName: "Start" now plays that.
    app_.chooser->answer({film_});
    click(form1().Command1);
    // Cleared after the picture dialog, so the four commands compared below are the two from
    // "Stop" followed by the two from "Start".
    app_.media->commands.clear();
    click(form2().Command2);  // "Stop"
    click(form2().Command1);
    EXPECT_EQ(app_.media->commands, commandsFor(film_));
    // The label still names the song while the film plays: "Start" reads the dialog's FileName at
    // the click, and the picture dialog does not touch the player's label.
    EXPECT_EQ(form2().Label1->text(), song_);
}

TEST_F(Form2Test, StartWithoutAFileNameDoesNothingAndShowsNothing) {
    click(form1().Command2);  // cancelled: the dialog has no file name
    click(form2().Command1);

    // After the main window was closed, "Start" reaches a fresh hidden one.
    app_.chooser->answer({song_});
    click(form1().Command2);
    // The chosen song goes away with this window's dialog. "Start" then loads a new main window
    // whose dialog has an empty FileName, so there is nothing to play, and that window must stay
    // hidden.
    windows().Unload(Form1::kName);
    click(form2().Command1);
    EXPECT_TRUE(windows().isLoaded(Form1::kName));
    EXPECT_FALSE(form1().isVisible());

    EXPECT_TRUE(app_.media->commands.isEmpty());
    EXPECT_TRUE(app_.boxes->shown.isEmpty());
    EXPECT_EQ(app_.beeper->count, 0);
}

TEST_F(Form2Test, NeueOeffnenStopsThenPlaysTheNewFileAndCancelStartsTheSameOver) {
    app_.chooser->answer({song_});
    click(form1().Command2);
    click(form2().Command1);
    app_.media->commands.clear();

    app_.chooser->answer({film_});
    click(form2().Command3);
    EXPECT_EQ(form2().Label1->text(), film_);
    EXPECT_EQ(app_.media->commands, commandsFor(film_));
    // The dialog's "description|pattern" filter reaches the chooser as one Qt name filter, with
    // the pattern in brackets after the description.
    EXPECT_EQ(app_.chooser->requests.last().nameFilters,
              QStringList({QStringLiteral("Medien/alle Dateien *.* (*.*)")}));

    app_.media->commands.clear();
    // A cancel leaves FileName at the film, and the handler carries on regardless: it stops,
    // closes, opens and plays the same file from the beginning.
    click(form2().Command3);  // cancelled
    EXPECT_EQ(app_.media->commands, commandsFor(film_));
    EXPECT_TRUE(app_.boxes->shown.isEmpty());
}

TEST_F(Form2Test, ClosingThePlayerStopsClosesAndShowsTheMainWindow) {
    enum class Main { Shown, Hidden, Unloaded };
    for (const Main state : {Main::Shown, Main::Hidden, Main::Unloaded}) {
        // A failure is traced as 0 for Shown, 1 for Hidden and 2 for Unloaded.
        SCOPED_TRACE(int(state));
        // Each pass closes the player, so the main window is shown again and its Command2 loads a
        // new player before the state under test is set up.
        windows().Show(Form1::kName);
        click(form1().Command2);
        if (state == Main::Hidden) windows().Hide(Form1::kName);
        if (state == Main::Unloaded) windows().Unload(Form1::kName);
        app_.media->commands.clear();

        // Closes the window as a user would instead of unloading it through the registry; the
        // close itself has to lead to the unload, the two commands and the main window's return.
        form2().close();
        EXPECT_FALSE(windows().isLoaded(Form2::kName));
        EXPECT_EQ(app_.media->commands, QByteArrayList({"stop MyAlias", "close MyAlias"}));
        ASSERT_TRUE(windows().isLoaded(Form1::kName));
        EXPECT_TRUE(form1().isVisible());
    }
}

TEST_F(Form2Test, EachHandlerReportsFailuresAsItsPatternSays) {
    // 256 characters: fits the dialog's buffer, not the 255-character short-path buffer.
    const QString tooLongForTheLookup = fileWithPathLength(256);

    // "Start": silently.
    app_.chooser->answer({tooLongForTheLookup});
    click(form1().Command2);
    click(form2().Command1);
    EXPECT_TRUE(app_.boxes->shown.isEmpty());
    EXPECT_EQ(app_.beeper->count, 0);

    // "Neue öffnen": a message; the steps before the failure stay done.
    app_.chooser->answer({tooLongForTheLookup});
    click(form2().Command3);
    // ASSERT rather than EXPECT, because the next lines index shown[0], which must not happen on
    // an empty list.
    ASSERT_EQ(app_.boxes->shown.size(), 1);
    EXPECT_EQ(app_.boxes->shown[0].text, QStringLiteral("Wiedergabe nicht möglich"));
    EXPECT_EQ(app_.boxes->shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(app_.boxes->shown[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(form2().Label1->text(), tooLongForTheLookup);
    // The list was not cleared after "Start", so this also shows that "Start" sent nothing: the
    // lookup failed before any open. The stop and close come from "Neue öffnen", which ends the
    // old playback before it looks up the new path.
    EXPECT_EQ(app_.media->commands, QByteArrayList({"stop MyAlias", "close MyAlias"}));

    // "Andere Medien öffnen": a choice longer than the dialog's buffer; the player stays as it
    // was.
    windows().Unload(Form2::kName);
    // The name alone has 300 characters, so the choice is too long whatever the temporary folder
    // is called. No such file is created.
    app_.chooser->answer({dir_.filePath(QString(300, QChar('x')))});
    click(form1().Command2);
    // Two, because the message from "Neue öffnen" is still the first entry.
    ASSERT_EQ(app_.boxes->shown.size(), 2);
    EXPECT_EQ(app_.boxes->shown[1].text, QStringLiteral("Öffnen nicht möglich"));
    EXPECT_EQ(app_.boxes->shown[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(app_.boxes->shown[1].title, QStringLiteral("Fehler"));
    EXPECT_FALSE(windows().isLoaded(Form2::kName));
}

TEST_F(Form2Test, PlayerIsLaidOutAsDesigned) {
    click(form1().Command2);
    Form2& player = form2();
    EXPECT_EQ(player.Caption(), QStringLiteral("Medien Player"));
    EXPECT_EQ(player.size(), QSize(285, 165));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(player.minimumSize(), player.maximumSize());
    EXPECT_FALSE(player.windowIcon().isNull());

    struct Button {
        QPushButton* button;
        const char* text;
        QRect place;
        QColor colour;
    };
    // The texts are UTF-8 literals and go through fromUtf8 before comparing, or the "ö" would not
    // match.
    for (const Button& b :
         {Button{player.Command1, "Start", {8, 32, 33, 25}, QColor(0, 255, 0)},
          Button{player.Command2, "Stop", {48, 32, 33, 25}, QColor(255, 0, 0)},
          Button{player.Command3, "Neue öffnen", {8, 72, 73, 25}, QColor(0, 255, 255)}}) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(b.button->accessibleName(), QString::fromUtf8(b.text));
        EXPECT_EQ(b.button->geometry(), b.place);
        EXPECT_EQ(b.button->palette().color(QPalette::Button), b.colour);
    }
    EXPECT_EQ(player.Command1->nextInFocusChain(), player.Command2);
    EXPECT_EQ(player.Command2->nextInFocusChain(), player.Command3);
    // The label reaches down to 136 + 33 = 169, past the window's height of 165, so its last four
    // rows are cut off.
    EXPECT_EQ(player.Label1->geometry(), QRect(0, 136, 281, 33));
    EXPECT_EQ(player.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(player.Label1->focusPolicy(), Qt::NoFocus);

    // The photograph shows through the label; the window is cut off from it at its edges.
    const QImage shown = player.grab().toImage();
    const QImage photo(QStringLiteral(":/photos/media-player-photo.jpg"));
    ASSERT_EQ(photo.size(), QSize(320, 240));
    // The photograph is drawn unscaled from the top left corner, so window and picture coordinates
    // agree. (150, 150) lies under the label, which is empty because the dialog was cancelled;
    // (284, 164) is the window's last pixel; (200, 10) lies clear of the buttons and the label.
    for (const QPoint at : {QPoint(150, 150), QPoint(284, 164), QPoint(200, 10)})
        EXPECT_EQ(shown.pixelColor(at), photo.pixelColor(at)) << at.x() << ',' << at.y();
}

}  // namespace
}  // namespace quorvane
