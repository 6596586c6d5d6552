/*
 * Tests the system information lookup from the inside out: turning raw registry bytes into text,
 * reading one value with its key opened and closed, and then starting the tool. The first two need
 * only a buffer or a MemoryHive. The last uses a recording hive, the real process starter and
 * shell scripts in a temporary folder, so it can tell which keys were opened, what was asked to
 * start and what really ran. Each run there ends in a started program or in one message.
 */
#include "about/sysinfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/errors.h"
#include "support/fake_platform.h"

namespace quorvane {
namespace {

using namespace reg;

TEST(KeyValueText, CutsTheTrailingNulAndReadsByType) {
    // The last byte is cut when it is 0, whatever the type, and a number is then written from its
    // highest remaining byte down. 2C 01 00 00 loses its last byte and gives 00 01 2C, so
    // "&h00012C" with six digits; 78 56 34 AB loses nothing and gives "&hAB345678".
    struct Case {
        const char* what;
        quint32 type;
        QByteArray bytes;
        // nullopt stands for a type that yields no text, which is different from an empty text.
        std::optional<QString> text;
    } cases[] = {
        {"text with its NUL", REG_SZ, "C:\\Tools\\info\0"_qba, "C:\\Tools\\info"},
        {"text without a NUL is used whole", REG_SZ, "/usr/bin/info"_qba, "/usr/bin/info"},
        {"only the last NUL goes", REG_SZ, "ab\0\0"_qba, QString("ab") + QChar(u'\0')},
        {"umlaut in the locale's encoding", REG_SZ, QString("Bücher").toLocal8Bit(), "Bücher"},
        {"number whose top byte is 0 keeps three bytes", REG_DWORD, "\x2C\x01\0\0"_qba, "&h00012C"},
        {"number with all four bytes", REG_DWORD, "\x78\x56\x34\xAB"_qba, "&hAB345678"},
        {"other type gives nothing", REG_BINARY, "abc"_qba, std::nullopt},
    };
    for (const Case& c : cases) {
        // The data sits at the start of a larger buffer of zeros, so only the size passed along
        // tells where it ends.
        QByteArray buffer(1024, '\0');
        std::copy(c.bytes.cbegin(), c.bytes.cend(), buffer.begin());
        EXPECT_EQ(KeyValueText(c.type, quint32(c.bytes.size()), buffer), c.text) << c.what;
    }
}

TEST(KeyValueText, SizeWithoutALastByteIsAnError) {
    const QByteArray buffer(1024, '\0');
    // The last byte is at index size - 1. For 0 there is none, and for 1025 it would be index
    // 1024, one past the end of the buffer.
    for (quint32 size : {0u, 1025u}) {
        try {
            KeyValueText(REG_SZ, size, buffer);
            // Reached only when nothing was thrown. The catch is written out because the error
            // number is checked too.
            ADD_FAILURE() << "no error for size " << size;
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), err::kInvalidArgument);
        }
    }
}

constexpr char kKey[] = "SOFTWARE\\Vendor\\Tool";

TEST(GetKeyValue, ReadsValuesOfEveryKindAndClosesItsKeys) {
    struct Case {
        const char* what;
        // One case asks for "path" and must still find "PATH": value names match without regard to
        // case.
        const char* valueName;  // the value asked for; the hive holds "PATH"
        quint32 type;
        QByteArray bytes;
        bool found;
        QString keyVal;  // passed in as "vorher"
    } cases[] = {
        {"text with a trailing NUL", "PATH", REG_SZ, "/opt/info tool\0"_qba, true,
         "/opt/info tool"},
        {"text without one", "path", REG_SZ, "/opt/info tool"_qba, true, "/opt/info tool"},
        {"number", "PATH", REG_DWORD, "\x2C\x01\0\0"_qba, true, "&h00012C"},
        {"other type keeps the text passed in", "PATH", REG_EXPAND_SZ, "%ROOT%\0"_qba, true,
         "vorher"},
        {"exactly the buffer", "PATH", REG_SZ, QByteArray(1024, 'a'), true, QString(1024, u'a')},
        {"data over 1024 bytes", "PATH", REG_SZ, QByteArray(1025, 'a'), false, ""},
        {"missing value", "MSINFO", REG_SZ, "/opt/info\0"_qba, false, ""},
    };
    // The limit lies between two of the cases: 1024 bytes without a NUL come back as 1024
    // characters, while 1025 bytes count as not found.
    for (const Case& c : cases) {
        MemoryHive hive;
        hive.setValue(HKEY_LOCAL_MACHINE, kKey, "PATH", c.type, c.bytes);
        // A text set beforehand tells three results apart: replaced by the value, emptied on
        // failure, or left alone when the value is found but has another type.
        QString keyVal = "vorher";
        const bool found = GetKeyValue(hive, HKEY_LOCAL_MACHINE, kKey, c.valueName, keyVal);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(keyVal, c.keyVal) << c.what;
        EXPECT_EQ(hive.openKeyCount(), 0) << c.what;
    }
}

TEST(GetKeyValue, MissingOrRefusedKeyGivesFalseAndAnEmptyText) {
    MemoryHive hive;
    hive.denyAccess(HKEY_LOCAL_MACHINE, kKey);
    // One key does not exist and the other refuses access; both must end alike, with the old text
    // cleared.
    for (const char* key : {"SOFTWARE\\Vendor\\Other", kKey}) {
        QString keyVal = "vorher";
        EXPECT_FALSE(GetKeyValue(hive, HKEY_LOCAL_MACHINE, key, "PATH", keyVal)) << key;
        EXPECT_EQ(keyVal, "") << key;
    }
}

TEST(GetKeyValue, ValueOfZeroBytesRaisesAfterClosingTheKey) {
    MemoryHive hive;
    hive.setValue(HKEY_LOCAL_MACHINE, kKey, "PATH", REG_SZ, QByteArray());
    QString keyVal;
    // The value exists but has no last byte to look at, so this is an exception and not a plain
    // false. The count below shows that the key was closed before the exception left the function.
    EXPECT_THROW(GetKeyValue(hive, HKEY_LOCAL_MACHINE, kKey, "PATH", keyVal), VbError);
    EXPECT_EQ(hive.openKeyCount(), 0);
}

// --- StartSysInfo ---

// Where the system information tool is looked up, written out: the tool's program file, and the
// folder that holds it.
constexpr char kSource1Key[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr char kSource2Key[] = "SOFTWARE\\Microsoft\\Shared Tools Location";

// Passes everything to a MemoryHive and records each key opened, with its root and the access
// asked for, and each value read.
class RecordingHive : public RegistryHive {
public:
    // The defaulted comparison lets a test compare a whole list of openings at once, order
    // included.
    struct Opened {
        qint32 root;
        QByteArray subKey;
        quint32 access;
        bool operator==(const Opened&) const = default;
    };
    qint32 RegOpenKeyEx(qint32 root, const QByteArray& subKey, quint32 options, quint32 access,
                        quint32& key) override {
        // Recorded before the call is passed on, so keys that fail to open are listed as well.
        opened.push_back(subKey);
        openedWith.push_back({root, subKey, access});
        return hive.RegOpenKeyEx(root, subKey, options, access, key);
    }
    qint32 RegQueryValueEx(quint32 key, const QByteArray& valueName, quint32& type,
                           QByteArray& data, quint32& size) override {
        queried.push_back(valueName);
        return hive.RegQueryValueEx(key, valueName, type, data, size);
    }
    qint32 RegCloseKey(quint32 key) override { return hive.RegCloseKey(key); }

    // Tests fill this hive directly, which leaves the recorded lists untouched.
    MemoryHive hive;
    QList<QByteArray> opened;
    QList<Opened> openedWith;
    QList<QByteArray> queried;
};

// The real starter, recording what it was asked to start: what was not asked for cannot start
// later either.
class RecordingStarter : public ProgramStarter {
public:
    bool start(const QString& program) override {
        // Noted before the start is tried, so a program that cannot be started is in the list too.
        asked.append(program);
        return real.start(program);
    }
    ProcessStarter real;
    QStringList asked;
};

class StartSysInfoTest : public ::testing::Test {
protected:
    // A shell script that leaves "<its path>.started" when it runs.
    QString writeProgram(const QString& relativePath) {
        const QString path = dir.filePath(relativePath);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n: > \"$0.started\"\n");
        // Closing writes out the buffered script and ends the write access; both must happen
        // before the file is run.
        file.close();
        // Without the execute permission the script could not be started as a program.
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }
    static bool started(const QString& program) {
        // The program runs as a process of its own, so its marker file may appear late. The wait
        // ends as soon as the file exists and gives up after 5 s.
        return QTest::qWaitFor([&] { return QFile::exists(program + ".started"); }, 5000);
    }
    void setSource1(const QString& path) {
        registry.hive.setValue(HKEY_LOCAL_MACHINE, kSource1Key, "PATH", REG_SZ,
                               path.toLocal8Bit() + '\0');
    }
    void setSource2(const QString& folder) {
        registry.hive.setValue(HKEY_LOCAL_MACHINE, kSource2Key, "MSINFO", REG_SZ,
                               folder.toLocal8Bit() + '\0');
    }
    // Compares whole key names, so the similar beginning of the first key cannot match.
    bool source2Read() const { return registry.opened.contains(kSource2Key); }
    void run() { StartSysInfo(registry, starter, messages); }
    void expectUnavailable() {
        // Asserted and not just expected, because the lines below read element 0.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  "System-Informationen sind augenblicklich nicht verfügbar.");
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);
        EXPECT_EQ(messages.shown[0].title, "Quorvane");
    }

    QTemporaryDir dir;
    RecordingHive registry;
    RecordingStarter starter;
    testing::RecordingMessageBoxes messages;
};

TEST_F(StartSysInfoTest, Source1NamingAProgramStartsItWithoutReadingSource2) {
    // The blanks in folder and file name show that the path is started as one program and not
    // split into arguments.
    const QString program = writeProgram("System Tools/info tool");
    setSource1(program);
    const QString other = writeProgram("Location/MSINFO32.EXE");
    // The second source would work as well, so leaving it unread is a decision and not a failed
    // lookup.
    setSource2(dir.filePath("Location"));
    run();
    EXPECT_TRUE(started(program));
    EXPECT_EQ(starter.asked, QStringList{program});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(source2Read());
    // The expected numbers are written out, so a wrong constant in the program would show up. The
    // cast is needed because the root is signed and 0x80000002 has its top bit set.
    const QList<RecordingHive::Opened> opened = {
        {qint32(0x80000002), "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", 0x2003F}};
    EXPECT_EQ(registry.openedWith, opened);
    EXPECT_EQ(registry.queried, QByteArrayList{"PATH"});
}

TEST_F(StartSysInfoTest, Source1NamingAMissingFileGivesTheMessageWithoutTryingSource2) {
    setSource1(dir.filePath("gone/info"));
    const QString other = writeProgram("Location/MSINFO32.EXE");
    setSource2(dir.filePath("Location"));
    run();
    expectUnavailable();
    EXPECT_FALSE(source2Read());
    // The missing file was still handed to the starter: it is the failed start that leads to the
    // message.
    EXPECT_EQ(starter.asked, QStringList{dir.filePath("gone/info")});
}

TEST_F(StartSysInfoTest, Source1OfAnotherTypeOrEmptyGivesTheMessage) {
    struct Case {
        const char* what;
        quint32 type;
        QByteArray bytes;
    } cases[] = {
        {"binary value: found with an empty path", REG_BINARY, "\x01\x02"_qba},
        {"value of 0 bytes", REG_SZ, QByteArray()},
    };
    const QString other = writeProgram("Location/MSINFO32.EXE");
    for (const Case& c : cases) {
        // A new hive and a new message list for each case keep the counts separate. The starter is
        // shared, so its list is checked once after the loop.
        RecordingHive hive;
        hive.hive.setValue(HKEY_LOCAL_MACHINE, kSource1Key, "PATH", c.type, c.bytes);
        hive.hive.setValue(HKEY_LOCAL_MACHINE, kSource2Key, "MSINFO", REG_SZ,
                           dir.filePath("Location").toLocal8Bit());
        testing::RecordingMessageBoxes shown;
        StartSysInfo(hive, starter, shown);
        EXPECT_EQ(shown.shown.size(), 1) << c.what;
        // Neither the empty path of the binary value nor the error raised by 0 bytes may lead on
        // to the second source, although that one names a program that exists.
        EXPECT_FALSE(hive.opened.contains(kSource2Key)) << c.what;
        EXPECT_EQ(hive.hive.openKeyCount(), 0) << c.what;
    }
    EXPECT_FALSE(starter.asked.contains(other));
}

TEST_F(StartSysInfoTest, Source2FolderWithTheProgramFileStartsIt) {
    const QString program = writeProgram("Common Files/MSINFO32.EXE");
    setSource2(dir.filePath("Common Files"));
    run();
    EXPECT_TRUE(started(program));
    EXPECT_EQ(starter.asked, QStringList{program});
    // The first key is absent, so its "PATH" is never queried; the only value read is the folder,
    // to which the program's file name is added.
    EXPECT_EQ(registry.queried, QByteArrayList{"MSINFO"});
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(StartSysInfoTest, Source2FolderWithoutTheProgramFileGivesTheMessage) {
    writeProgram("Common Files/msinfo32.exe");  // another name: the test is exact
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Folder/MSINFO32.EXE")));  // a folder is no file
    // Three ways to fail: a file whose name differs in case, a folder bearing the right name, and
    // a folder that is not there.
    for (const char* folder : {"Common Files", "Folder", "Missing"}) {
        RecordingHive hive;
        hive.hive.setValue(HKEY_LOCAL_MACHINE, kSource2Key, "MSINFO", REG_SZ,
                           dir.filePath(folder).toLocal8Bit() + '\0');
        testing::RecordingMessageBoxes shown;
        StartSysInfo(hive, starter, shown);
        EXPECT_EQ(shown.shown.size(), 1) << folder;
    }
}

TEST_F(StartSysInfoTest, BothSourcesAbsentGivesTheMessageAfterAskingBothKeysWithFullAccess) {
    run();
    expectUnavailable();
    EXPECT_TRUE(starter.asked.isEmpty());
    // HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS.
    const QList<RecordingHive::Opened> opened = {
        {qint32(0x80000002), "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", 0x2003F},
        {qint32(0x80000002), "SOFTWARE\\Microsoft\\Shared Tools Location", 0x2003F}};
    // The order counts as well: the tool's own key comes first, the folder's key second.
    EXPECT_EQ(registry.openedWith, opened);
}

}  // namespace
}  // namespace quorvane
