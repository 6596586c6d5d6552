// File names as bytes: UTF-8 with surrogate escapes for the bytes that do not decode, so that
// any bytes come back unchanged, and files reached by those exact bytes.
#include "platform/file_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cerrno>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

using file_names::fromLocalBytes;
using file_names::toLocalBytes;

// Builds text from raw UTF-16 code units, so that the tables can hold what a plain literal cannot
// state clearly: a lone surrogate, or a NUL, which is appended as an ordinary character and counts
// towards the length.
QString units(std::initializer_list<char16_t> list) {
    QString text;
    for (const char16_t unit : list) text += QChar(unit);
    return text;
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut at the end an error; by default the decoder would keep those
    // bytes and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call returns a lazy proxy, and decoding happens on the conversion to QString.
    // With auto here, hasError() would be asked before a byte was looked at.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// QString::fromUtf8 of bytes, but keeping a byte order mark at their start, which it drops: a
// name's bytes come back whole. After another character it keeps one anyway.
QString qtUtf8(const QByteArray& bytes) { return QString::fromUtf8("a" + bytes).mid(1); }

// Each row is checked in both directions. A byte that does not decode becomes 0xDC00 plus its
// value, so E4 becomes U+DCE4. In a broken sequence every byte is escaped by itself: E2 82 at the
// end gives DCE2 DC82. The UTF-8 form of a surrogate has to count as broken too: were ED B2 80
// read as U+DC80, it would be written back as the single byte 80.
TEST(FileNames, BytesComeBackUnchangedAndValidUtf8DecodesAsQtDoes) {
    const struct {
        const char* what;
        // A row with a NUL passes its length, since a plain literal would end there. Literals are
        // split where a hex escape would swallow a following letter, as in \x82 before A.
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"nothing", "", ""},
        {"ASCII", "/bilder/a.jpg", "/bilder/a.jpg"},
        {"a NUL byte", QByteArray("a\0b", 3), units({'a', 0, 'b'})},
        {"UTF-8 umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC", "äöü"},
        {"three and four bytes of UTF-8", "\xE2\x82\xAC\xF0\x9F\x98\x80",
         units({0x20AC, 0xD83D, 0xDE00})},
        {"the largest code point", "\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
        {"a byte order mark and a noncharacter", "\xEF\xBB\xBF\xEF\xBF\xBF",
         units({0xFEFF, 0xFFFF})},
        {"Latin-1 umlauts", "\xE4\xF6\xFC", units({0xDCE4, 0xDCF6, 0xDCFC})},
        {"Latin-1 among UTF-8", "/j\xC3\xB6rg/\xE4.jpg",
         units({'/', 'j', 0xF6, 'r', 'g', '/', 0xDCE4, '.', 'j', 'p', 'g'})},
        {"a surrogate's UTF-8 form", "\xED\xB2\x80", units({0xDCED, 0xDCB2, 0xDC80})},
        {"a high surrogate's UTF-8 form", "\xED\xA0\xBD", units({0xDCED, 0xDCA0, 0xDCBD})},
        {"overlong slashes", "\xC0\xAF\xE0\x80\xAF",
         units({0xDCC0, 0xDCAF, 0xDCE0, 0xDC80, 0xDCAF})},
        {"an overlong four-byte form", "\xF0\x80\x80\xAF", units({0xDCF0, 0xDC80, 0xDC80, 0xDCAF})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"leads that never start a sequence", "\xC1\xBF\xF5\x80\xFF",
         units({0xDCC1, 0xDCBF, 0xDCF5, 0xDC80, 0xDCFF})},
        {"a sequence cut at the end", "a\xE2\x82", units({'a', 0xDCE2, 0xDC82})},
        {"four bytes cut at the end", "\xF0\x9F\x98", units({0xDCF0, 0xDC9F, 0xDC98})},
        {"a sequence cut by ASCII",
         "\xE2\x82"
         "A\xC3",
         units({0xDCE2, 0xDC82, 'A', 0xDCC3})},
        {"a lone continuation byte", "\x80x", units({0xDC80, 'x'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fromLocalBytes(c.bytes), c.text);
        EXPECT_EQ(toLocalBytes(c.text), c.bytes);
        // Qt is a yardstick for valid input only: for broken bytes it puts U+FFFD where escapes
        // are expected.
        if (isValidUtf8(c.bytes)) {
            EXPECT_EQ(fromLocalBytes(c.bytes), qtUtf8(c.bytes));
            EXPECT_EQ(toLocalBytes(c.text), c.text.toUtf8());
        }
    }
}

// Surrogates that no decoded text holds: one outside the escapes' range, or a high one alone.
TEST(FileNames, OtherLoneSurrogatesBecomeTheReplacementCharacter) {
    // Checked in one direction only, as EF BF BD reads back as U+FFFD and not as the surrogate.
    // DC7F and DD00 lie just outside the escapes DC80 to DCFF: the first would stand for the ASCII
    // byte 7F, the second for 0x100, which is no byte.
    const struct {
        const char* what;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"a high surrogate alone", units({'a', 0xD800, 'b'}),
         "a\xEF\xBF\xBD"
         "b"},
        {"a high surrogate at the end", units({0xDBFF}), "\xEF\xBF\xBD"},
        {"a low surrogate below the escapes", units({0xDC7F}), "\xEF\xBF\xBD"},
        {"a low surrogate above the escapes", units({0xDD00}), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(toLocalBytes(c.text), c.bytes) << c.what;
}

class FileNamesOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // A file of those contents, named by the bytes name in the test's folder; its path as text.
    QString create(const QByteArray& name, const QByteArray& contents) {
        // The name's bytes are appended after the folder is encoded, so no text conversion can
        // alter them.
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        // O_EXCL fails if the name already exists, so two names can't silently share one file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0) << path.constData();
        // ASSERT needs a function returning void, so a failure is recorded above and a null path
        // returned.
        if (fd < 0) return {};
        EXPECT_EQ(::write(fd, contents.constData(), contents.size()), contents.size());
        ::close(fd);
        return fromLocalBytes(path);
    }
    QTemporaryDir dir;
};

TEST_F(FileNamesOnDisk, FilesAreOpenedByTheirExactBytes) {
    // Both names read as "ä.dia", one in Latin-1 and one in UTF-8. Their differing contents show
    // which file was really opened.
    const QString latin1 = create("\xE4.dia", "Latin-1");
    const QString utf8 = create("\xC3\xA4.dia", "UTF-8");
    for (const auto& [path, contents] : {std::pair{latin1, "Latin-1"}, std::pair{utf8, "UTF-8"}}) {
        SCOPED_TRACE(contents);
        EXPECT_TRUE(file_names::fileExists(path));
        EXPECT_TRUE(file_names::isRegularFile(path));
        QFile file;
        ASSERT_TRUE(file_names::openForReading(file, path)) << std::strerror(errno);
        EXPECT_EQ(file.readAll(), contents);
        EXPECT_FALSE(file_names::openForReading(file, path)) << "opened twice";
    }
    // Qt's own naming writes U+FFFD for the escaped byte and misses the file.
    EXPECT_FALSE(QFile::exists(latin1));
}

TEST_F(FileNamesOnDisk, WhatNamesNoFileIsNotOpened) {
    const QString folder = dir.path() + "/Ordner";
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_TRUE(file_names::fileExists(folder));
    EXPECT_FALSE(file_names::isRegularFile(folder));

    // This file exists so that the name with a NUL is a real test: a system call would stop at the
    // NUL and find da.dia.
    const QString present = create("da.dia", "x");
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"a missing file", dir.path() + "/fehlt.dia"},
        {"a missing Latin-1 name", fromLocalBytes(QFile::encodeName(dir.path()) + "/\xE4.dia")},
        {"an empty name", ""},
        {"a name with a NUL in it", present + QChar(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(file_names::fileExists(c.path));
        EXPECT_FALSE(file_names::isRegularFile(c.path));
        QFile file;
        // Cleared after the two checks above, so that ENOENT below can only come from
        // openForReading.
        errno = 0;
        EXPECT_FALSE(file_names::openForReading(file, c.path));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(file.isOpen());
    }
}

}  // namespace
}  // namespace quorvane
