// Reading a list file line by line: entries reach the list as their lines are read, so a read
// that fails half way keeps the entries before it. The failure is a real one: the file's
// descriptor is swapped for a folder's once the first entry is in, and the kernel refuses the
// next read.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/errors.h"
#include "slideshow/list_file.h"
#include "slideshow_fixture.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

// Makes every later read of the open file at path fail (EISDIR), as a bad disk would.
bool breakReadsOf(const QString& path, const QString& folder) {
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& link :
         QDir("/proc/self/fd")
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (link.symLinkTarget() != target) continue;
        const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        const bool swapped = dirFd >= 0 && ::dup2(dirFd, link.fileName().toInt()) >= 0;
        if (dirFd >= 0) ::close(dirFd);
        return swapped;
    }
    return false;
}

class ListFileReading : public SlideshowTest {
protected:
    // Long lines, so the file is read in several pieces: 40 entries of 1000 characters.
    void SetUp() override {
        SlideshowTest::SetUp();
        QByteArray bytes;
        for (int i = 0; i < 40; ++i) {
            const QString entry = QStringLiteral("/bilder/%1-").arg(i, 2, 10, QChar('0')) +
                                  QString(985, QChar(u'ä')) + ".jpg";
            lines << entry;
            bytes += entry.toLocal8Bit() + "\r\n";
        }
        dia = file("lang.dia", bytes);
    }
    QStringList lines;
    QString dia;
};

TEST_F(ListFileReading, EntriesReadBeforeAReadFailureStayInTheListAndNothingIsShown) {
    bool broken = false;
    QObject::connect(form4().List1->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (!broken) broken = breakReadsOf(dia, dir.path());
    });
    setEntries({"gewählt.jpg"});
    app.chooser->answer({dia});
    form4().Command5_Click();

    ASSERT_TRUE(broken);
    const QStringList loaded = entries().mid(1);
    EXPECT_EQ(entries().first(), "gewählt.jpg");
    EXPECT_GE(loaded.size(), 1);
    EXPECT_LT(loaded.size(), lines.size());
    EXPECT_EQ(loaded, lines.mid(0, loaded.size()));
    EXPECT_TRUE(app.boxes->shown.isEmpty());
    EXPECT_EQ(app.beeper->count, 0);
}

TEST_F(ListFileReading, AReadFailureRaises75AfterTheEntriesBeforeItWereHandedOn) {
    QStringList handed;
    bool broken = false;
    try {
        list_file::read(dia, [&](const QString& entry) {
            handed << entry;
            if (!broken) broken = breakReadsOf(dia, dir.path());
        });
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    ASSERT_TRUE(broken);
    EXPECT_GE(handed.size(), 1);
    EXPECT_LT(handed.size(), lines.size());
    EXPECT_EQ(handed, lines.mid(0, handed.size()));

    // Unbroken, the same file reads whole.
    EXPECT_EQ(list_file::read(dia), lines);
}

}  // namespace
}  // namespace quorvane
