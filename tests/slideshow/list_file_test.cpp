// Slideshow list files: the codec itself, and saving and loading through the window's buttons
// and file dialog.
#include "slideshow/list_file.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <csignal>
#include <optional>

#include "platform/errors.h"
#include "platform/file_names.h"
#include "slideshow_fixture.h"
#include "support/sanitizers.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

// The result is empty both for an empty file and for one that cannot be opened. A comparison with
// known contents therefore also proves that the file is there, while a test that expects an empty
// file has to check existence and size by itself.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// CR LF ends an entry instead of standing between two, so the last entry gets one as well. That
// keeps an empty list (no bytes) apart from a list holding one empty entry (a bare CR LF).
TEST(ListFileCodec, WritesEveryEntryFollowedByCrLf) {
    EXPECT_EQ(list_file::encode({}), QByteArray());
    EXPECT_EQ(list_file::encode({"C:\\a.jpg", "C:\\b.jpg"}),
              QByteArray("C:\\a.jpg\r\nC:\\b.jpg\r\n"));
    EXPECT_EQ(list_file::encode({"", "a"}), QByteArray("\r\na\r\n"));
    // The locale's 8-bit encoding, UTF-8 here: Ä is C3 84, € is E2 82 AC.
    EXPECT_EQ(list_file::encode({"/Bilder/Ärger €.jpg"}),
              QByteArray("/Bilder/\xC3\x84rger \xE2\x82\xAC.jpg\r\n"));
}

// Decoding mirrors that rule: the line end after the last entry adds no empty entry, yet a last
// line without one still counts. So "a.jpg\r\nb.jpg\r\n" and "a.jpg\r\nb.jpg" both give two
// entries, and a lone "\r\n" gives one empty entry.
TEST(ListFileCodec, ReadsOneEntryPerLine) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"an empty file", "", {}},
        {"lines ended by CR LF", "a.jpg\r\nb.jpg\r\n", {"a.jpg", "b.jpg"}},
        {"an empty line", "a.jpg\r\n\r\nb.jpg\r\n", {"a.jpg", "", "b.jpg"}},
        {"only an empty line", "\r\n", {""}},
        {"a last line without line end", "a.jpg\r\nb.jpg", {"a.jpg", "b.jpg"}},
        {"lines ended by LF alone", "a.jpg\nb.jpg\n\nc.jpg", {"a.jpg", "b.jpg", "", "c.jpg"}},
        {"mixed line ends", "a.jpg\nb.jpg\r\nc.jpg\n", {"a.jpg", "b.jpg", "c.jpg"}},
        {"blanks are kept", " a.jpg \r\n", {" a.jpg "}},
        {"UTF-8, the locale's encoding",
         "/Bilder/\xC3\x84rger \xE2\x82\xAC.jpg\r\n",
         {"/Bilder/Ärger €.jpg"}},
    };
    // The label is printed with a failure, since the loop would otherwise not tell which row went
    // wrong.
    for (const Case& c : cases) EXPECT_EQ(list_file::decode(c.bytes), c.entries) << c.what;
}

TEST(ListFileCodec, RoundTripsEntriesOutsideAscii) {
    const QStringList entries = {"/home/jörg/Bilder/Straße.jpg", "", "/tmp/日本.jpg", "x"};
    EXPECT_EQ(list_file::decode(list_file::encode(entries)), entries);
}

// Whatever their encoding, lines read come back as the same bytes, each ended by CR LF.
TEST(ListFileCodec, WritesBackTheBytesOfEveryLineRead) {
    const struct {
        const char* what;
        QByteArray bytes, written;
    } cases[] = {
        {"Latin-1 umlauts", "/bilder/\xE4\xF6\xFC.jpg\r\n", "/bilder/\xE4\xF6\xFC.jpg\r\n"},
        {"Latin-1 beside UTF-8", "/j\xC3\xB6rg/\xE4.jpg\n/\xC3\xA4\r\n",
         "/j\xC3\xB6rg/\xE4.jpg\r\n/\xC3\xA4\r\n"},
        {"a surrogate's UTF-8 form", "\xED\xB2\x80\r\n", "\xED\xB2\x80\r\n"},
        {"a sequence cut by the line end", "a\xE2\x82\r\nb\xF0\x9F", "a\xE2\x82\r\nb\xF0\x9F\r\n"},
        {"a lone CR before the line end", "a\xE4\r\r\n", "a\xE4\r\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList entries = list_file::decode(c.bytes);
        EXPECT_EQ(list_file::encode(entries), c.written);
        EXPECT_EQ(list_file::decode(list_file::encode(entries)), entries);
    }
    // Latin-1 ä is not the character ä, whose bytes are UTF-8's.
    EXPECT_NE(list_file::decode("\xE4"), QStringList{"ä"});
}

// A list is read by its name's exact bytes, which Qt's own naming cannot give for a Latin-1
// name; that name is not the UTF-8 name of the same letters either.
TEST(ListFileNames, AListIsReadByTheExactBytesOfItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto create = [&](const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0);
        if (fd >= 0) EXPECT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        if (fd >= 0) ::close(fd);
        return file_names::fromLocalBytes(path);
    };
    const QString latin1 = create("Liste \xE4.dia", "/latin1.jpg\r\n");
    const QString utf8 = create("Liste \xC3\xA4.dia", "/utf8.jpg\r\n");
    EXPECT_FALSE(QFile::exists(latin1));
    EXPECT_EQ(list_file::read(latin1), QStringList{"/latin1.jpg"});
    EXPECT_EQ(list_file::read(utf8), QStringList{"/utf8.jpg"});
}

// Lets the process write no file beyond `bytes` while it lives, as a full disk would.
class FileSizeLimit {
public:
    // A write past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored first, the write returns an error that the saving code can report. Only the
    // soft limit is lowered, because an ordinary process may raise that again up to the hard
    // limit, but not the hard limit itself.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handler does, so there is no moment in which a long
    // write could end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    // Holds the soft and the hard limit as they were. Both belong to the whole process, so every
    // file written while the object lives is affected, whichever thread writes it.
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

using ListFiles = SlideshowTest;

TEST_F(ListFiles, SaveThenLoadIntoTheEmptiedListGivesTheSameEntries) {
    const QStringList list = {dir.path() + "/a.jpg", "", "/home/jörg/Straße.jpg", "C:\\b.jpg"};
    setEntries(list);
    const QString dia = dir.path() + "/liste.dia";
    app.chooser->answer({dia});
    form4().Command4_Click();
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows:
    // the e of "e.jpg" would become part of the escape.
    EXPECT_EQ(readFile(dia), (dir.path() + "/a.jpg").toUtf8() +
                                 "\r\n"
                                 "\r\n"
                                 "/home/j\xC3\xB6rg/Stra\xC3\x9F"
                                 "e.jpg\r\n"
                                 "C:\\b.jpg\r\n");

    // Loading appends, so without emptying the list first the four entries would stand there
    // twice.
    form4().Command6_Click();
    app.chooser->answer({dia});
    form4().Command5_Click();
    EXPECT_EQ(entries(), list);
}

// Entries in another encoding than the locale's, Latin-1 here, are saved with the bytes they
// were read with, beside entries in UTF-8.
TEST_F(ListFiles, EntriesOfAnyEncodingAreSavedWithTheBytesTheyWereLoadedWith) {
    const QByteArray bytes =
        "/bilder/\xE4\xF6\xFC.jpg\r\n"
        "/home/j\xC3\xB6rg/Stra\xC3\x9F"
        "e.jpg\r\n"
        "\r\n"
        "/alt/\xC4rger \xED\xB2\x80.jpg\r\n";
    setEntries({"gewählt.jpg"});
    app.chooser->answer({file("latin1.dia", bytes)});
    form4().Command5_Click();
    ASSERT_EQ(entries().size(), 5);
    EXPECT_EQ(entries()[2], "/home/jörg/Straße.jpg");

    const QString saved = dir.filePath("wieder.dia");
    app.chooser->answer({saved});
    form4().Command4_Click();
    EXPECT_EQ(readFile(saved), "gew\xC3\xA4hlt.jpg\r\n" + bytes);
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

TEST_F(ListFiles, SavingAnEmptyListLeavesAnEmptyFile) {
    // The file starts out with contents, so a size of 0 shows that saving replaced them and did
    // not merely skip an empty list.
    const QString dia = file("alt.dia", "alt\r\n");
    app.chooser->answer({dia});
    form4().Command4_Click();
    EXPECT_TRUE(QFileInfo::exists(dia));
    EXPECT_EQ(QFileInfo(dia).size(), 0);
}

TEST_F(ListFiles, LoadingAppendsSoLoadingTwiceDoublesTheList) {
    // The last line has no line end. The second load must still begin a new entry with x.jpg and
    // not join it to the y.jpg before it.
    const QString dia = file("liste.dia", "x.jpg\r\ny.jpg");
    setEntries({"gewählt.jpg"});
    app.chooser->answer({dia});
    form4().Command5_Click();
    app.chooser->answer({dia});
    form4().Command5_Click();
    EXPECT_EQ(entries(), (QStringList{"gewählt.jpg", "x.jpg", "y.jpg", "x.jpg", "y.jpg"}));
}

TEST_F(ListFiles, DialogsGetTheirSettingsAndKeepTheOthers) {
    // Selecting pictures first leaves its settings in the CommonDialog1 that saving and loading
    // use too, so the checks below can tell what each use sets from what it merely finds there.
    app.chooser->answer({picture("a.jpg"), picture("b.jpg")});
    form4().Command1_Click();  // picture selection: multiple selection on
    CommonDialog& dialog = form4().CommonDialog1;

    const QString dia = dir.path() + "/liste";  // typed without extension
    app.chooser->type(dia);
    form4().Command4_Click();
    const ChooserRequest save = app.chooser->requests.last();
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.fileName, QString());
    EXPECT_EQ(save.defaultSuffix, "dia");
    EXPECT_FALSE(save.confirmOverwrite);
    EXPECT_EQ(dialog.Filter, "Diashow-Listen (*.dia)|*.dia");
    // Still the value the picture selection set: saving changes the filter and the default
    // extension but not the flags. That is also why the open request further down allows multiple
    // selection.
    EXPECT_EQ(dialog.Flags, 0x80200);
    EXPECT_TRUE(QFileInfo::exists(dia + ".dia"));

    app.chooser->cancel();
    form4().Command5_Click();
    const ChooserRequest open = app.chooser->requests.last();
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.multiple);
    // The name is offered without its folder and with the extension that was added on saving.
    EXPECT_EQ(open.fileName, "liste.dia");  // offers what the last use left

    app.chooser->cancel();
    form4().Command1_Click();
    EXPECT_EQ(dialog.DefaultExt, "dia");  // the picture selection leaves it
}

TEST_F(ListFiles, CancelTouchesNeitherFileNorList) {
    setEntries({"a.jpg"});
    app.chooser->cancel();
    form4().Command4_Click();
    app.chooser->cancel();
    form4().Command5_Click();
    EXPECT_EQ(entries(), QStringList{"a.jpg"});
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

TEST_F(ListFiles, ASeveralFilesResultOrAMissingFileAddsNothingSilently) {
    const QString x = file("x.dia", "x.jpg\r\n");
    const QString y = file("y.dia", "y.jpg\r\n");
    setEntries({"a.jpg"});
    // Loading takes the flags as it finds them, so they are set here to the value a picture
    // selection leaves, with which the dialog may return several files.
    form4().CommonDialog1.Flags = 0x80200;
    app.chooser->answer(QStringList{x, y});
    form4().Command5_Click();
    // The second case is a single path with no file behind it. It too leaves the list alone and
    // opens no message box.
    app.chooser->answer({dir.path() + "/fehlt.dia"});
    form4().Command5_Click();
    EXPECT_EQ(entries(), QStringList{"a.jpg"});
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

// Checks files as an ordinary user would have them, also when the tests run as root, who may
// write anywhere: this thread's file system identity becomes nobody's while the object lives.
class AsOrdinaryUser {
public:
    // Only root may take on another identity, and an ordinary user needs none, so in that case the
    // object does nothing. On Linux setfsuid changes the calling thread alone, and leaving 0 also
    // takes away root's right to pass over file permissions.
    AsOrdinaryUser() : root_(geteuid() == 0) {
        if (root_) setfsuid(kNobody);
    }
    ~AsOrdinaryUser() {
        // Allowed because the effective user is still root; only the file system identity had
        // changed.
        if (root_) setfsuid(0);
    }
    static constexpr uid_t kNobody = 65534;

private:
    bool root_;
};

class SavingFails : public SlideshowTest {
protected:
    void SetUp() override {
        SlideshowTest::SetUp();
        dia = file("liste.dia", old);
        // Without the folder part the 100 entries already make 10 x 13 + 90 x 14 = 1390 bytes with
        // their line ends, well beyond the 256 bytes the full disk test allows.
        for (int i = 0; i < 100; ++i) list << dir.path() + QStringLiteral("/bild-%1.jpg").arg(i);
        setEntries(list);
    }
    // The one message a failed save shows, with its reason on the second line.
    void expectMessageWithReason(const QString& reason) {
        // A failed ASSERT leaves this helper but not the test calling it. It guards the accesses
        // to shown[0] below.
        ASSERT_EQ(app.boxes->shown.size(), 1);
        EXPECT_EQ(app.boxes->shown[0].text,
                  "Die Liste konnte nicht gespeichert werden.\n" + reason);
        EXPECT_EQ(app.boxes->shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(app.boxes->shown[0].title, "Diashow");
        EXPECT_EQ(entries(), list);
    }
    const QByteArray old = "/alt/eins.jpg\r\n/alt/zwei.jpg\r\n";
    QString dia;
    QStringList list;
};

TEST_F(SavingFails, OnAFullDiskTheMessageSaysSoAndTheOldFileStaysAsItWas) {
    app.chooser->answer({dia});
    {
        // The inner block ends the limit right after the click. It holds for the whole process, so
        // it could otherwise also hit test output that is redirected to a file.
        FileSizeLimit diskFull(256);
        form4().Command4_Click();
    }
    expectMessageWithReason("Auf dem Datenträger ist nicht genug Platz.");
    EXPECT_EQ(readFile(dia), old);
    // The exact listing shows that no partly written or temporary file stays beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"liste.dia"});
}

TEST_F(SavingFails, InAFolderWithoutWriteAccessTheMessageSaysSoAndTheOldFileStaysAsItWas) {
    ASSERT_TRUE(QFile::setPermissions(dia, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Everyone may read and enter the folder, because under root the click runs as nobody. Without
    // that access nobody could not even reach the folder, and the refusal would not come from
    // writing.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly));
    // One path names the existing read-only file and the other a new file, so both replacing and
    // creating are refused.
    for (const QString& path : {dia, dir.filePath("neu.dia")}) {
        SCOPED_TRACE(path.toStdString());
        // The helper expects exactly one message, so the one from the round before has to go.
        app.boxes->shown.clear();
        app.chooser->answer({path});
        {
            AsOrdinaryUser user;
            form4().Command4_Click();
        }
        expectMessageWithReason("Keine Berechtigung, an diesem Ort zu schreiben.");
    }
    // Files can be removed only from a folder that is writable, and the temporary folder has to be
    // cleared away after the test.
    QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner);
    EXPECT_EQ(readFile(dia), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"liste.dia"});
}

// Without room for a new file beside it, a writable list file in a read-only folder is not
// written in place either: that would cut it, for good when the disk is full as well.
TEST_F(SavingFails, InAReadOnlyFolderAWritableListFileIsNotWrittenInPlace) {
    const QByteArray kept = "/alt/eins.jpg\r\n\r\n/alt/drei.jpg\r\n";
    const QString keep = file("keep.dia", kept);
    ASSERT_TRUE(QFile::setPermissions(keep, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ReadOther | QFile::WriteOther));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly));
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "the disk full as well" : "the folder read-only");
        app.boxes->shown.clear();
        app.chooser->answer({keep});
        {
            AsOrdinaryUser user;
            std::optional<FileSizeLimit> limit;
            if (diskFull) limit.emplace(64);
            form4().Command4_Click();
        }
        expectMessageWithReason("Keine Berechtigung, an diesem Ort zu schreiben.");
        EXPECT_EQ(readFile(keep), kept);
    }
    QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"keep.dia", "liste.dia"}));
}

// A name holding an escaped byte names, for Qt, another file: nothing is written under it.
TEST_F(SavingFails, UnderANameWithBytesQtCannotGiveNothingIsWritten) {
    const QString name = dir.path() + "/" + QChar(char16_t(0xDCE4)) + ".dia";
    app.chooser->answer({name});
    form4().Command4_Click();
    expectMessageWithReason("Der Name ist kein Dateiname.");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"liste.dia"});
}

TEST_F(SavingFails, OntoAFolderTheMessageSaysSo) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("Ordner.dia"));
    app.chooser->answer({dir.filePath("Ordner.dia")});
    form4().Command4_Click();
    expectMessageWithReason("Unter diesem Namen gibt es einen Ordner.");
}

TEST_F(ListFiles, AFileThatIsNoListAddsNothingAndSaysSo) {
    QByteArray nulLate(64 * 1024 + 10, 'a');
    nulLate[64 * 1024 + 5] = '\0';  // beyond the bytes checked: read as text
    // Here the NUL at index 50000 is found and the file refused, while the one at index 65541
    // above goes unnoticed.
    QByteArray nulEarly = "/bilder/a.jpg\r\n" + QByteArray(60000, 'x');
    nulEarly[50000] = '\0';
    const QString jpeg = testing::writePicture(dir.filePath("foto.jpg"), 64, 48, Qt::red);
    // Text at its start, larger than any list file.
    const QString big = file("gross.dia", "/bilder/a.jpg\r\n" + QByteArray(70000, 'x'));
    // Growing the file fills it with zero bytes from index 70015 on. That lies beyond the late NUL
    // that is accepted above, so it is the size that gets this file refused.
    ASSERT_TRUE(QFile::resize(big, list_file::kMaxFileBytes + 1));
    const struct {
        QString path;
        bool isList;
    } cases[] = {
        {jpeg, false},
        {file("nul.dia", nulEarly), false},
        {big, false},
        {file("spaet.dia", nulLate), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        setEntries({"gewählt.jpg"});
        app.boxes->shown.clear();
        app.chooser->answer({c.path});
        form4().Command5_Click();
        if (c.isList) {
            // The file has no line end, so its 65546 bytes make a single entry after the one
            // already there.
            EXPECT_EQ(entries().size(), 2);
            EXPECT_TRUE(app.boxes->shown.isEmpty());
            continue;
        }
        EXPECT_EQ(entries(), QStringList{"gewählt.jpg"});
        ASSERT_EQ(app.boxes->shown.size(), 1);
        EXPECT_EQ(app.boxes->shown[0].text, "Die Datei ist keine Diashow-Liste.");
        EXPECT_EQ(app.boxes->shown[0].icon, MsgIcon::Information);
        EXPECT_EQ(app.boxes->shown[0].title, "Diashow");
    }
    EXPECT_EQ(app.beeper->count, 0);
}

// A list of 100,000 entries fills the list as far as it goes (32767 entries), and the window goes
// on handling events while it loads: an event posted before the click is handled before the last
// entry is in. Under the sanitizers, which unwind the stack at every allocation, a list of 4000
// shows the same in a tenth of the time.
TEST_F(ListFiles, ALongListLoadsWhileTheWindowGoesOnHandlingEvents) {
    const int lines = testing::kAddressSanitizer ? 4000 : 100000;
    const int loaded = std::min(lines, 32767);
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QStringLiteral("/home/anna/Bilder/Urlaub/IMG_%1.jpg\r\n").arg(i).toLocal8Bit();
    app.chooser->answer({file("lang.dia", bytes)});
    int entriesWhenHandled = -1;
    QTimer::singleShot(0, form4().List1, [&] { entriesWhenHandled = form4().List1->ListCount(); });
    form4().Command5_Click();

    EXPECT_EQ(form4().List1->ListCount(), loaded);
    EXPECT_EQ(form4().List1->List(qint16(loaded - 1)),
              QStringLiteral("/home/anna/Bilder/Urlaub/IMG_%1.jpg").arg(loaded - 1));
    EXPECT_GE(entriesWhenHandled, 0) << "the event waited for the whole list";
    EXPECT_LT(entriesWhenHandled, loaded) << "the event waited for the whole list";
    EXPECT_EQ(app.boxes->shown.size(), lines > loaded ? 1 : 0);
}

// A file with more entries than the list can take fills it and says how many of the file's
// entries were read; the entries the list held before stay in front of them.
TEST_F(ListFiles, AFileLongerThanTheListCanTakeFillsItAndSaysHowManyWereRead) {
    const struct {
        int held, lines;
        const char* message;  // none when every entry fits
    } cases[] = {
        {0, 100000, "Die Liste ist voll: 32767 von 100000 Einträgen wurden gelesen."},
        {3, 100000, "Die Liste ist voll: 32764 von 100000 Einträgen wurden gelesen."},
        {2, 32767, "Die Liste ist voll: 32765 von 32767 Einträgen wurden gelesen."},
        {0, 32767, nullptr},
    };
    // Hidden, so that the list is not laid out again for every pause the load makes to keep the
    // windows painting: with 32767 entries that takes minutes under AddressSanitizer, and the
    // painting while a list loads is the test above's.
    windows().Hide(QStringLiteral("Form4"));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.held << " held, " << c.lines << " lines");
        QStringList held;
        for (int i = 0; i < c.held; ++i) held << QStringLiteral("gewählt-%1.jpg").arg(i);
        setEntries(held);
        QByteArray bytes;
        for (int i = 0; i < c.lines; ++i) bytes += "/bilder/" + QByteArray::number(i) + ".jpg\r\n";
        app.boxes->shown.clear();
        app.chooser->answer({file("voll.dia", bytes)});
        form4().Command5_Click();

        const qint16 count = form4().List1->ListCount();
        ASSERT_EQ(count, std::min(c.held + c.lines, 32767));
        EXPECT_EQ(entries().mid(0, c.held), held);
        EXPECT_EQ(form4().List1->List(qint16(c.held)), "/bilder/0.jpg");
        EXPECT_EQ(form4().List1->List(qint16(count - 1)),
                  QStringLiteral("/bilder/%1.jpg").arg(count - 1 - c.held));
        if (!c.message) {
            EXPECT_TRUE(app.boxes->shown.isEmpty());
            continue;
        }
        ASSERT_EQ(app.boxes->shown.size(), 1);
        EXPECT_EQ(app.boxes->shown[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(app.boxes->shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(app.boxes->shown[0].title, "Diashow");
    }
    EXPECT_EQ(app.beeper->count, 0);
}

}  // namespace
}  // namespace quorvane
