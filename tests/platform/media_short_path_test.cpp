// The short-path lookup: absolute path and NUL into the caller's buffer, or the size it needs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/short_path.h"

namespace quorvane {
namespace {

class ShortPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkdir("Mit Leerzeichen");
        QFile file(dir_.filePath("Mit Leerzeichen/Lied ä.mp3"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Kept as bytes in the local encoding, since the lookup counts bytes: in UTF-8 the "ä"
        // takes two.
        absolute_ = file.fileName().toLocal8Bit();
    }
    QTemporaryDir dir_;
    QByteArray absolute_;
    FileSystemShortPath lookup_;
};

TEST_F(ShortPathTest, ExistingFileGivesItsAbsolutePathAndNulInTheBuffer) {
    // The blanks show afterwards which bytes were written and which were left alone.
    QByteArray buffer(255, ' ');
    EXPECT_EQ(lookup_.getShortPathName(absolute_, buffer, 255), quint32(absolute_.size()));
    EXPECT_EQ(buffer.left(absolute_.size()), absolute_);
    EXPECT_EQ(buffer[absolute_.size()], '\0');
    // 254 is the buffer's 255 less the NUL: a path of 40 bytes fills 41 and leaves 214 blanks.
    EXPECT_EQ(buffer.mid(absolute_.size() + 1), QByteArray(254 - absolute_.size(), ' '));
    EXPECT_EQ(buffer.size(), 255);
}

TEST_F(ShortPathTest, RelativePathIsMadeAbsolute) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    QByteArray buffer(255, ' ');
    const quint32 length = lookup_.getShortPathName("Mit Leerzeichen/Lied ä.mp3", buffer, 255);
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked.
    QDir::setCurrent(previous);
    EXPECT_EQ(length, quint32(absolute_.size()));
    EXPECT_EQ(buffer.left(length + 1), absolute_ + '\0');
}

TEST_F(ShortPathTest, MissingOrEmptyPathGivesZeroAndLeavesTheBuffer) {
    // The last path starts with a NUL byte; it must not be looked up by the valid part behind it.
    for (const QByteArray& path : {dir_.filePath("fehlt.mp3").toLocal8Bit(), QByteArray(),
                                   QByteArray(1, '\0') + absolute_}) {
        QByteArray buffer(255, ' ');
        EXPECT_EQ(lookup_.getShortPathName(path, buffer, 255), 0u) << path.constData();
        EXPECT_EQ(buffer, QByteArray(255, ' '));
    }
}

TEST_F(ShortPathTest, BufferTooSmallGetsNothingAndTheNeededSize) {
    // The needed size counts the NUL, the length returned on success does not. For 40 bytes, a
    // buffer of 40 gives 41 and stays blank, while a buffer of 41 gives 40.
    const auto needed = quint32(absolute_.size() + 1);
    for (const quint32 length : {needed - 1, 1u, 0u}) {
        QByteArray buffer(255, ' ');
        EXPECT_EQ(lookup_.getShortPathName(absolute_, buffer, length), needed) << length;
        EXPECT_EQ(buffer, QByteArray(255, ' '));
    }
    QByteArray exact(needed, ' ');
    EXPECT_EQ(lookup_.getShortPathName(absolute_, exact, needed), needed - 1);
    EXPECT_EQ(exact, absolute_ + '\0');
}

TEST_F(ShortPathTest, NeverWritesBeyondTheBufferWhateverLengthIsClaimed) {
    // The real size of 8 decides, not the claimed 255, so the answer is that of a buffer too
    // small.
    QByteArray buffer(8, ' ');
    EXPECT_EQ(lookup_.getShortPathName(absolute_, buffer, 255), quint32(absolute_.size() + 1));
    EXPECT_EQ(buffer, QByteArray(8, ' '));
}

}  // namespace
}  // namespace quorvane
