// PlayMedia and StopMedia: the command strings they send, in order, and their outcomes.
#include "media/module2.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/errors.h"
#include "platform/media_command.h"
#include "support/fake_platform.h"
#include "support/generated_media.h"

namespace quorvane {
namespace {

using namespace Qt::StringLiterals;
using testing::RecordingMediaControl;

// Writes a scripted answer into the buffer and records what it was handed.
class ScriptedShortPath : public ShortPathLookup {
public:
    // The buffer is copied before the answer goes in, so handedBuffer keeps what the caller
    // prepared. An answer no longer than the buffer overwrites its start and leaves the size and
    // the remaining bytes alone. The result is set separately from the answer, so a test can
    // report failure over a filled buffer.
    quint32 getShortPathName(const QByteArray& longPath, QByteArray& buffer,
                             quint32 bufferLength) override {
        askedPath = longPath;
        handedBuffer = buffer;
        handedLength = bufferLength;
        buffer.replace(0, answer.size(), answer);
        return result;
    }
    QByteArray answer;  // written at the start of the buffer
    quint32 result = 0;
    QByteArray askedPath, handedBuffer;
    quint32 handedLength = 0;
};

class Module2Test : public ::testing::Test {
protected:
    // The raw pointers are taken before the moves, which leave the local unique_ptrs empty.
    // platform_ owns both objects, so media_ and lookup_ stay valid as long as it keeps them.
    Module2Test() {
        auto media = std::make_unique<RecordingMediaControl>();
        auto lookup = std::make_unique<ScriptedShortPath>();
        media_ = media.get();
        lookup_ = lookup.get();
        platform_.media = std::move(media);
        platform_.shortPath = std::move(lookup);
    }
    // Scripts a successful lookup: the path and its closing NUL go into the buffer, and the result
    // counts the characters without the NUL. "/m/a.mp3" would give 9 bytes and a result of 8.
    void lookupGives(const QString& shortPath) {
        lookup_->answer = shortPath.toLocal8Bit() + '\0';
        lookup_->result = quint32(lookup_->answer.size() - 1);
    }

    Platform platform_;
    RecordingMediaControl* media_;
    ScriptedShortPath* lookup_;
};

TEST_F(Module2Test, PlayMediaOpensTheShortPathUnderTheAliasThenPlaysFromZero) {
    lookupGives(u"/home/anna/Musik/Lied für dich.mp3"_s);
    EXPECT_TRUE(PlayMedia(platform_, u"~/Musik/Lied für dich.mp3"_s, "MyAlias"));

    // The lookup is asked for the path just as the caller gave it, while the open command carries
    // the lookup's answer. The two paths differ here so that a mix-up would show.
    EXPECT_EQ(lookup_->askedPath, u"~/Musik/Lied für dich.mp3"_s.toLocal8Bit());
    // The buffer arrives filled with 255 spaces, so the end of the path can be told only by the
    // NUL that the lookup writes.
    EXPECT_EQ(lookup_->handedBuffer, QByteArray(255, ' '));
    EXPECT_EQ(lookup_->handedLength, 255u);
    EXPECT_EQ(media_->commands,
              QByteArrayList({u"open /home/anna/Musik/Lied für dich.mp3 type MPEGVideo alias "
                              u"MyAlias"_s.toLocal8Bit(),
                              "play MyAlias from 0"}));
}

TEST_F(Module2Test, PlayMediaStopsAtTheFirstRefusal) {
    // One row per point where PlayMedia can stop. statuses holds the answers to the commands in
    // order, 0 meaning carried out; commandsSent includes the refused command, since it is
    // recorded too.
    struct Case {
        const char* what;
        quint32 lookupResult;
        QList<qint32> statuses;
        bool result;
        int commandsSent;
    };
    const Case cases[] = {
        {"lookup finds nothing", 0, {}, false, 0},
        {"open refused", 36, {mcierr::kInvalidFile}, false, 1},
        {"play refused", 36, {0, mcierr::kInternal}, false, 2},
        {"both carried out", 36, {0, 0}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one recorder, so the commands of the case before must go.
        media_->commands.clear();
        media_->statuses = c.statuses;
        // The explicit length of 9 keeps the NUL after the eight characters; without it the
        // constructor would stop there. The buffer is filled even when the lookup result is 0, so
        // that result alone has to end the call.
        lookup_->answer = QByteArray("/m/a.mp3\0", 9);
        lookup_->result = c.lookupResult;
        EXPECT_EQ(PlayMedia(platform_, "/m/a.mp3", "MyAlias"), c.result);
        EXPECT_EQ(media_->commands.size(), c.commandsSent);
    }
}

TEST_F(Module2Test, PlayMediaFailsWithInvalidArgumentWhenTheBufferHoldsNoNul) {
    // The answer fills all 255 bytes, leaving no NUL to mark the end of the path. The nonzero
    // result takes PlayMedia past the check for a failed lookup.
    lookup_->answer = QByteArray(255, 'x');
    lookup_->result = 255;
    try {
        PlayMedia(platform_, "/m/a.mp3", "MyAlias");
        ADD_FAILURE() << "no error raised";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), err::kInvalidArgument);
    }
    // The error has to come before the open, so that no command with a broken path is sent.
    EXPECT_TRUE(media_->commands.isEmpty());
}

TEST_F(Module2Test, StopMediaSendsStopThenCloseWhateverTheAnswers) {
    // Both commands are refused. The close must follow a refused stop, or an alias that is still
    // open would stay in use and block the next open.
    media_->statuses = {mcierr::kInvalidDeviceName, mcierr::kInvalidDeviceName};
    StopMedia(platform_, "MyAlias");
    EXPECT_EQ(media_->commands, QByteArrayList({"stop MyAlias", "close MyAlias"}));
}

// With the real lookup and the real interface.
class Module2WithRealPlatformTest : public ::testing::Test {
protected:
    Module2WithRealPlatformTest() {
        platform_.media = makeGstMediaControl();
        platform_.shortPath = makeShortPathLookup();
    }
    QTemporaryDir dir_;
    Platform platform_;
};

TEST_F(Module2WithRealPlatformTest, PlaysAGeneratedFileAgainAfterStopMedia) {
    const QString path = dir_.filePath(u"Töne mit Leerzeichen.wav"_s);
    ASSERT_TRUE(test::writeWav(path, 3));
    EXPECT_TRUE(PlayMedia(platform_, path, "MyAlias"));
    // The first call still holds the alias, and PlayMedia does not free it by itself; callers have
    // to send StopMedia between two files.
    EXPECT_FALSE(PlayMedia(platform_, path, "MyAlias"));  // alias in use: refused
    StopMedia(platform_, "MyAlias");
    EXPECT_TRUE(PlayMedia(platform_, path, "MyAlias"));
    StopMedia(platform_, "MyAlias");
    StopMedia(platform_, "MyAlias");  // on a closed alias: returns normally
    // The alias is free by now, so this refusal is due to the missing file; it comes back as false
    // and not as an error.
    EXPECT_FALSE(PlayMedia(platform_, dir_.filePath("fehlt.wav"), "MyAlias"));
}

TEST_F(Module2WithRealPlatformTest, PathLongerThanTheBufferFailsWithInvalidArgument) {
    // The folder grows by 61 characters until it has at least 260: from 20 it goes to 81, 142, 203
    // and 264, which makes a path of 270 with "/a.wav". Names of 60 characters keep each single
    // folder valid.
    QString folder = dir_.path();
    while (folder.size() < 260) folder += "/" + QString(60, QChar('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/a.wav";
    // The file really exists, so only the length of its path can make the call fail.
    ASSERT_TRUE(test::writeWav(path, 1));
    try {
        PlayMedia(platform_, path, "MyAlias");
        ADD_FAILURE() << "no error raised";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), err::kInvalidArgument);
    }
}

}  // namespace
}  // namespace quorvane
