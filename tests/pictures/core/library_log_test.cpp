// What a decoding library says about a broken file reaches the library log when it is on, and
// nothing at all when it is off (the default), so that it never reaches the terminal unasked.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLoggingCategory>
#include <QStringList>

#include "pictures/core/backends.h"
#include "platform/errors.h"

namespace {

using namespace quorvane;

QStringList captured;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "quorvane.library") == 0) captured << message;
}

// The messages logged while `backend` reads the header of `bytes`, which it refuses.
QStringList messagesOf(const pictures::Backend& backend, const QByteArray& bytes) {
    captured.clear();
    const QtMessageHandler before = qInstallMessageHandler(capture);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_THROW(backend.readHeader(device), VbError);
    qInstallMessageHandler(before);
    return captured;
}

TEST(LibraryLog, ALibrarysMessagesAboutABrokenFileGoToTheLogOnlyWhenItIsOn) {
    const struct {
        const pictures::Backend& backend;
        QByteArray bytes;
        const char* library;
    } cases[] = {
        // A TIFF header whose first directory lies far beyond the file's end.
        {pictures::tiffBackend(), QByteArray("II*\0\0\0\0\x10", 8), "libtiff: "},
        // A JPEG 2000 codestream cut within its size marker.
        {pictures::jp2Backend(), QByteArray("\xff\x4f\xff\x51\x00\x29\x00\x00\x00\x00", 10),
         "OpenJPEG: "},
    };
    for (const auto& c : cases) {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvane.library.info=true"));
        const QStringList on = messagesOf(c.backend, c.bytes);
        ASSERT_FALSE(on.isEmpty()) << c.library;
        for (const QString& message : on)
            EXPECT_TRUE(message.startsWith(c.library)) << message.toStdString();
        QLoggingCategory::setFilterRules(QString());
        EXPECT_TRUE(messagesOf(c.backend, c.bytes).isEmpty()) << c.library;
    }
}

}  // namespace
