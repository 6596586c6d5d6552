// Slideshow list files: the codec itself, and saving and loading through the window's buttons
// and file dialog.
#include "slideshow/list_file.h"

#include <sys/resource.h>

#include <csignal>

#include "platform/errors.h"
#include "slideshow_fixture.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ListFileCodec, WritesEveryEntryFollowedByCrLf) {
    EXPECT_EQ(list_file::encode({}), QByteArray());
    EXPECT_EQ(list_file::encode({"C:\\a.jpg", "C:\\b.jpg"}),
              QByteArray("C:\\a.jpg\r\nC:\\b.jpg\r\n"));
    EXPECT_EQ(list_file::encode({"", "a"}), QByteArray("\r\na\r\n"));
    // The locale's 8-bit encoding, UTF-8 here: Ä is C3 84, € is E2 82 AC.
    EXPECT_EQ(list_file::encode({"/Bilder/Ärger €.jpg"}),
              QByteArray("/Bilder/\xC3\x84rger \xE2\x82\xAC.jpg\r\n"));
}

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
    for (const Case& c : cases) EXPECT_EQ(list_file::decode(c.bytes), c.entries) << c.what;
}

TEST(ListFileCodec, RoundTripsEntriesOutsideAscii) {
    const QStringList entries = {"/home/jörg/Bilder/Straße.jpg", "", "/tmp/日本.jpg", "x"};
    EXPECT_EQ(list_file::decode(list_file::encode(entries)), entries);
}

// Lets the process write no file beyond `bytes` while it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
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
    EXPECT_EQ(readFile(dia), (dir.path() + "/a.jpg").toUtf8() +
                                 "\r\n"
                                 "\r\n"
                                 "/home/j\xC3\xB6rg/Stra\xC3\x9F"
                                 "e.jpg\r\n"
                                 "C:\\b.jpg\r\n");

    form4().Command6_Click();
    app.chooser->answer({dia});
    form4().Command5_Click();
    EXPECT_EQ(entries(), list);
}

TEST_F(ListFiles, SavingAnEmptyListLeavesAnEmptyFile) {
    const QString dia = file("alt.dia", "alt\r\n");
    app.chooser->answer({dia});
    form4().Command4_Click();
    EXPECT_TRUE(QFileInfo::exists(dia));
    EXPECT_EQ(QFileInfo(dia).size(), 0);
}

TEST_F(ListFiles, LoadingAppendsSoLoadingTwiceDoublesTheList) {
    const QString dia = file("liste.dia", "x.jpg\r\ny.jpg");
    setEntries({"gewählt.jpg"});
    app.chooser->answer({dia});
    form4().Command5_Click();
    app.chooser->answer({dia});
    form4().Command5_Click();
    EXPECT_EQ(entries(), (QStringList{"gewählt.jpg", "x.jpg", "y.jpg", "x.jpg", "y.jpg"}));
}

TEST_F(ListFiles, DialogsGetTheirSettingsAndKeepTheOthers) {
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
    EXPECT_EQ(dialog.Flags, 0x80200);
    EXPECT_TRUE(QFileInfo::exists(dia + ".dia"));

    app.chooser->cancel();
    form4().Command5_Click();
    const ChooserRequest open = app.chooser->requests.last();
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.multiple);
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
    form4().CommonDialog1.Flags = 0x80200;
    app.chooser->answer(QStringList{x, y});
    form4().Command5_Click();
    app.chooser->answer({dir.path() + "/fehlt.dia"});
    form4().Command5_Click();
    EXPECT_EQ(entries(), QStringList{"a.jpg"});
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

TEST_F(ListFiles, ASaveThatFailsOnTheWayLeavesTheOldFileAsItWas) {
    const QByteArray old = "/alt/eins.jpg\r\n/alt/zwei.jpg\r\n";
    const QString dia = file("liste.dia", old);
    QStringList longList;
    for (int i = 0; i < 100; ++i) longList << dir.path() + QStringLiteral("/bild-%1.jpg").arg(i);
    setEntries(longList);

    app.chooser->answer({dia});
    {
        FileSizeLimit diskFull(256);
        form4().Command4_Click();
        EXPECT_THROW(list_file::write(dia, longList), VbError);
    }
    EXPECT_EQ(readFile(dia), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"liste.dia"});
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

}  // namespace
}  // namespace quorvane
