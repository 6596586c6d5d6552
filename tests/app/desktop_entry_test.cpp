// The desktop entry offers the program for the picture types its loader reads, the AppStream
// description carries the program's own version, and the main window shows the program icon.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>

#include "pictures/core/backend.h"
#include "pictures/picture_loader.h"
#include "platform/app_info.h"
#include "support/fake_platform.h"
#include "viewer/form1.h"

namespace {

// Holds the shipped desktop entry and AppStream description against what the compiled program
// reports. Two small readers pull the media type lists out of the resource files, and the tests
// compare them in both directions with the picture loader and its backends. A file that cannot be
// opened gives an empty list, which the tests treat as a failure. The resource path is compiled in
// from the source tree, so nothing has to be installed first.
const QString kResources = QStringLiteral(QUORVANE_SOURCE_DIR "/resources/");

QStringList desktopEntryMimeTypes() {
    QFile file(kResources + "quorvane.desktop");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // "MimeType=" is nine characters long, so mid(9) leaves the bare list. Skipping empty
        // parts drops the piece after a closing semicolon: "MimeType=image/bmp;image/gif;" gives
        // two entries.
        if (line.startsWith("MimeType=")) return line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

// The media types the AppStream description says the program opens.
QStringList metainfoMediaTypes() {
    QFile file(kResources + "quorvane.metainfo.xml");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    QStringList types;
    // atEnd() also turns true on a parse error, so malformed XML ends the loop with the types
    // gathered up to there.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"mediatype")
            types << xml.readElementText();
    return types;
}

TEST(DesktopEntry, OffersOnlyPictureTypesTheLoaderReads) {
    QSet<QString> readable;
    for (const QByteArray& type : quorvane::picture_loader::mimeTypes())
        readable.insert(QString::fromLatin1(type));
    for (const QStringList& offered : {desktopEntryMimeTypes(), metainfoMediaTypes()}) {
        // An empty list would pass the subset check below without testing anything.
        ASSERT_FALSE(offered.isEmpty());
        for (const QString& type : offered)
            EXPECT_TRUE(readable.contains(type)) << type.toStdString();
        for (const char* designed :
             {"image/jpeg", "image/bmp", "image/gif", "image/heif", "image/heic", "image/avif",
              "image/jxl", "image/jp2", "image/jpx", "image/x-jp2-codestream", "image/svg+xml",
              "image/svg+xml-compressed", "image/qoi", "image/x-exr"})
            EXPECT_TRUE(offered.contains(designed)) << designed;
    }
}

TEST(DesktopEntry, OffersEveryTypeOfTheProgramsOwnBackends) {
    // The opposite direction to the subset check above: a type added to a backend must also be
    // added to both resource files, or this fails and names the backend.
    for (const QStringList& offered : {desktopEntryMimeTypes(), metainfoMediaTypes()})
        for (const quorvane::pictures::Backend* backend : quorvane::pictures::backends())
            for (const QByteArray& type : backend->mimeTypes())
                EXPECT_TRUE(offered.contains(QString::fromLatin1(type)))
                    << backend->name() << ": " << type.toStdString();
}

TEST(DesktopEntry, MetainfoReleaseIsTheProgramVersion) {
    QFile file(kResources + "quorvane.metainfo.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString newest;
    while (!xml.atEnd() && newest.isEmpty()) {  // releases are listed newest first
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"release")
            newest = xml.attributes().value("version").toString();
    }
    // A parse error ends the loop just as a found release does, so it is ruled out first. A file
    // with no release leaves newest empty and fails the comparison instead.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(("Version " + newest).toStdString(), quorvane::app_info::versionText().toStdString());
}

TEST(ProgramVersion, IsTheVersionTheBuildDeclares) {
    EXPECT_EQ(quorvane::app_info::versionNumber().toStdString(), QUORVANE_PROJECT_VERSION);
    // The two literals are joined at compile time, so the macro must expand to a quoted string.
    EXPECT_EQ(quorvane::app_info::versionText().toStdString(), "Version " QUORVANE_PROJECT_VERSION);
}

TEST(ProgramIcon, MainWindowShowsTheBundledThirtyTwoPixelIcon) {
    quorvane::testing::TestApp app;
    const QIcon icon = app.ctx->windows.get<quorvane::Form1>().windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The whole list is compared, so an extra size in the icon fails as well as a missing one.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
}

}  // namespace
