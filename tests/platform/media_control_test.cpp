// The media command interface against a real GStreamer pipeline, on media generated here.
#include "platform/media_control.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/media_command.h"
#include "support/generated_media.h"

namespace quorvane {
namespace {

// Waits up to 10 s for a condition on the playing pipeline; true as soon as it holds.
bool eventually(const std::function<bool()>& condition) {
    // QElapsedTimer measures elapsed time, so the limit depends on the time that has passed and
    // not on how many 20 ms rounds were made.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (condition()) return true;
        QThread::msleep(20);
    }
    // One last look after the time is up, so a condition that came true during the final sleep
    // still counts.
    return condition();
}

class MediaControlTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: the tests only open these files, so they can share them. The
    // folder has to exist first because path() goes through dir_.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        QDir(dir_->path()).mkdir("with blanks");
        ASSERT_TRUE(test::writeWav(path("tone.wav"), 10));
        ASSERT_TRUE(test::writeWav(path("short.wav"), 1));
        ASSERT_TRUE(test::writeMp3(path("with blanks/a song.mp3"), 3));
        ASSERT_TRUE(test::writeMpegVideo(path("clip.mpg"), 75));
        // The name holds the command's own keywords. Cut at the first "type" and "alias", it would
        // read as file "x" with alias "evil.wav".
        ASSERT_TRUE(test::writeWav(path("x type waveaudio alias evil.wav"), 3));
        // An existing file without any media in it, so its refusal has to come from the contents
        // and not from a failed lookup.
        QFile text(path("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Einkaufsliste: Milch, Brot, Kaese.\nNichts davon ist ein Film.\n");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const QString& name) { return dir_->filePath(name); }
    static QByteArray openCommand(const QString& name, const char* alias = "MyAlias") {
        // The path goes in unquoted, blanks and all: "open <dir>/with blanks/a song.mp3 type
        // MPEGVideo alias MyAlias". Finding where the name ends is left to the command parser.
        return "open " + path(name).toLocal8Bit() + " type MPEGVideo alias " + alias;
    }

    // Reads the position until it has moved on by at least minMs from the first one read.
    bool advances(const char* alias, qint64 minMs = 150) {
        std::optional<qint64> start;
        // A position may not be there straight after "play", so the first one that arrives becomes
        // the start.
        if (!eventually([&] { return (start = media_.positionMs(alias)).has_value(); }))
            return false;
        return eventually([&] {
            const std::optional<qint64> now = media_.positionMs(alias);
            // With a first reading of 200 ms this holds from 350 ms on. A reading without a value
            // counts as not yet, not as a failure.
            return now && *now >= *start + minMs;
        });
    }

    static QTemporaryDir* dir_;
    // GoogleTest builds a new fixture for each test, so an alias left open by one test does not
    // block the next.
    GstMediaControl media_;
};

QTemporaryDir* MediaControlTest::dir_ = nullptr;

TEST_F(MediaControlTest, OpensPlaysStopsAndClosesAudioAndVideoFiles) {
    for (const char* name : {"tone.wav", "with blanks/a song.mp3", "clip.mpg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(media_.sendString(openCommand(name)), 0);
        // Opening only prepares the file; playback waits for "play".
        EXPECT_FALSE(media_.isPlaying("MyAlias"));
        EXPECT_EQ(media_.sendString("play MyAlias from 0"), 0);
        EXPECT_TRUE(media_.isPlaying("MyAlias"));
        EXPECT_TRUE(advances("MyAlias"));
        EXPECT_EQ(media_.sendString("stop MyAlias"), 0);
        EXPECT_TRUE(eventually([&] { return !media_.isPlaying("MyAlias"); }));
        EXPECT_EQ(media_.sendString("close MyAlias"), 0);
        // After "close" the alias is unknown again, which the next round needs to open its own
        // file under the same name.
        EXPECT_EQ(media_.positionMs("MyAlias"), std::nullopt);
        EXPECT_EQ(media_.sendString("play MyAlias from 0"), mcierr::kInvalidDeviceName);
    }
}

TEST_F(MediaControlTest, SecondOpenUnderTheSameAliasIsRefusedWhileTheFirstPlaysOn) {
    ASSERT_EQ(media_.sendString(openCommand("tone.wav")), 0);
    ASSERT_EQ(media_.sendString("play MyAlias from 0"), 0);
    ASSERT_TRUE(advances("MyAlias"));

    EXPECT_EQ(media_.sendString(openCommand("with blanks/a song.mp3")), mcierr::kDuplicateAlias);
    // Differs from the open alias in case only, and still counts as the same one.
    EXPECT_EQ(media_.sendString(openCommand("tone.wav", "myalias")), mcierr::kDuplicateAlias);
    EXPECT_TRUE(media_.isPlaying("MyAlias"));
    EXPECT_TRUE(advances("MyAlias"));
}

TEST_F(MediaControlTest, RefusesFilesItCannotPlayAndLeavesTheAliasFree) {
    struct Case {
        const char* name;
        qint32 status;
    };
    // A folder is reported like a missing file; only an existing file that holds no media gives
    // kInvalidFile.
    for (const Case& c :
         {Case{"missing.mp3", mcierr::kFileNotFound}, Case{"with blanks", mcierr::kFileNotFound},
          Case{"notes.txt", mcierr::kInvalidFile}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media_.sendString(openCommand(c.name)), c.status);
        EXPECT_EQ(media_.sendString("play MyAlias from 0"), mcierr::kInvalidDeviceName);
        // Would give kDuplicateAlias if the refused open had left the alias taken.
        EXPECT_EQ(media_.sendString(openCommand("short.wav")), 0);
        EXPECT_EQ(media_.sendString("close MyAlias"), 0);
    }
}

TEST_F(MediaControlTest, FileNamedWithKeywordsOpensAsThatFile) {
    // "<dir>/x" does not exist: only the whole name up to the final clause opens.
    ASSERT_EQ(media_.sendString(openCommand("x type waveaudio alias evil.wav")), 0);
    EXPECT_EQ(media_.sendString("play evil.wav from 0"), mcierr::kInvalidDeviceName);
    EXPECT_EQ(media_.sendString("play MyAlias from 0"), 0);
    EXPECT_TRUE(advances("MyAlias"));
    EXPECT_EQ(media_.sendString("close MyAlias"), 0);
}

TEST_F(MediaControlTest, AliasStaysOpenAtTheEndAndPlayFromZeroStartsOver) {
    ASSERT_EQ(media_.sendString(openCommand("short.wav")), 0);
    ASSERT_EQ(media_.sendString("play MyAlias from 0"), 0);
    ASSERT_TRUE(eventually([&] { return media_.isAtEnd("MyAlias"); }));
    EXPECT_GE(media_.positionMs("MyAlias").value_or(0), 990);

    EXPECT_EQ(media_.sendString("play MyAlias from 0"), 0);
    // A missing position reads as 1000 and so does not pass for a restart; below 800 is clearly
    // away from the end at 990 or more.
    EXPECT_TRUE(eventually([&] { return media_.positionMs("MyAlias").value_or(1000) < 800; }));
    EXPECT_TRUE(advances("MyAlias"));
}

TEST_F(MediaControlTest, StopAndCloseOnAnAliasNeverOpenedAreRefused) {
    EXPECT_EQ(media_.sendString("stop Nobody"), mcierr::kInvalidDeviceName);
    EXPECT_EQ(media_.sendString("close Nobody"), mcierr::kInvalidDeviceName);
    // The verb is judged before the alias: "seek" is unrecognized even though Nobody is not open
    // either.
    EXPECT_EQ(media_.sendString("seek Nobody to start"), mcierr::kUnrecognizedCommand);
}

}  // namespace
}  // namespace quorvane
