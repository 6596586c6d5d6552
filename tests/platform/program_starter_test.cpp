/*
 * Starts real programs and tests paths for ordinary files, all in temporary folders. Both groups
 * of tests use the same small shell script: when run, it leaves a marker file beside itself, and
 * that marker shows that the very file asked for was executed. The file check only needs the
 * script to exist.
 */
#include "platform/program_starter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace quorvane {
namespace {

// A shell script that leaves "<its path>.started" when it runs.
QString writeMarkingScript(const QString& path, bool executable = true) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n: > \"$0.started\"\n");
    // Closed before anyone starts it: the text has to be on disk, and Linux refuses to execute a
    // file still open for writing.
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

TEST(ProcessStarter, StartsTheWholePathWithBlanksAsTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sys Info"));
    // The "-x" belongs to the file name. Split at its blanks, the path would name a program ending
    // in "/Sys".
    const QString program = writeMarkingScript(dir.filePath("Sys Info/info tool -x"));
    ProcessStarter starter;
    ASSERT_TRUE(starter.start(program));
    // The script runs in its own process after start() returns, so its marker may take a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program + ".started"); }, 5000));
}

TEST(ProcessStarter, FailsForWhatCannotRun) {
    QTemporaryDir dir;
    const QString plain = writeMarkingScript(dir.filePath("plain"), /*executable=*/false);
    ProcessStarter starter;
    EXPECT_FALSE(starter.start(dir.filePath("missing"))) << "missing file";
    EXPECT_FALSE(starter.start(plain)) << "not executable";
    EXPECT_FALSE(starter.start(dir.path())) << "folder";
    EXPECT_FALSE(starter.start(QString())) << "empty path";
}

TEST(FileExists, CountsOnlyOrdinaryVisibleFiles) {
    QTemporaryDir dir;
    writeMarkingScript(dir.filePath("MSINFO32.EXE"));
    writeMarkingScript(dir.filePath(".hidden"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder"));
    // A link to an ordinary file counts like the file itself.
    ASSERT_TRUE(QFile::link(dir.filePath("MSINFO32.EXE"), dir.filePath("link")));
    struct Case {
        QString path;
        bool exists;
    } cases[] = {
        {dir.filePath("MSINFO32.EXE"), true}, {dir.filePath("link"), true},
        {dir.filePath(".hidden"), false},     {dir.filePath("folder"), false},
        {dir.filePath("missing"), false},     {QString(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(fileExists(c.path), c.exists) << c.path.toStdString();
}

}  // namespace
}  // namespace quorvane
