// The desktop entry offers the program for exactly the picture types its loader reads.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTextStream>

namespace {

QStringList desktopEntryMimeTypes() {
    QFile file(QStringLiteral(QUORVANE_SOURCE_DIR "/resources/quorvane.desktop"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith("MimeType=")) return line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

TEST(DesktopEntry, OffersOnlyPictureTypesTheLoaderReads) {
    const QStringList offered = desktopEntryMimeTypes();
    ASSERT_FALSE(offered.isEmpty());
    QSet<QString> readable;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        readable.insert(QString::fromLatin1(type));
    for (const QString& type : offered) EXPECT_TRUE(readable.contains(type)) << type.toStdString();
    for (const char* designed : {"image/jpeg", "image/bmp", "image/gif"})
        EXPECT_TRUE(offered.contains(designed)) << designed;
}

}  // namespace
