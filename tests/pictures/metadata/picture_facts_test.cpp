// The facts record crosses the worker boundary as bytes: what goes in comes out, texts are cut
// to their limit, and bytes that are no record give only the fields they hold.
#include "pictures/metadata/picture_facts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane::pictures {
namespace {

TEST(PictureFactsRecord, PackedAndUnpackedIsTheSameRecord) {
    PictureFacts f;
    f.format = QStringLiteral("JPEG");
    f.make = QStringLiteral("Kämera");
    f.dateOffset = QStringLiteral("+01:00");
    f.exposureSeconds = 0.004;
    f.latitude = -46.5;
    f.frames = 24;
    EXPECT_EQ(unpack(pack(f)), f);
}

TEST(PictureFactsRecord, TextsAreCutAndControlCharactersDropped) {
    PictureFacts f;
    f.title = QString(5000, u'a');
    f.description = QStringLiteral("a\u0007b\nc");
    const PictureFacts back = unpack(pack(f));
    EXPECT_EQ(back.title.size(), PictureFacts::kMaxTextChars);
    EXPECT_EQ(back.description, QStringLiteral("ab c"));
    // A text cut just before blanks is trimmed after the cut: it stays as it is on its way back.
    const QString cut =
        plainText(QString(PictureFacts::kMaxTextChars - 1, u'a') + QStringLiteral("   b"));
    EXPECT_EQ(plainText(cut), cut);
    EXPECT_EQ(plainText(QString(QChar(0xD800)) + QStringLiteral("x")), QStringLiteral("x"));
}

TEST(PictureFactsRecord, BytesThatAreNoRecordGiveOnlyWhatTheyHold) {
    PictureFacts f;
    f.make = QStringLiteral("Make");
    const QByteArray good = pack(f);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QByteArray nanNumber("n\x01", 2);
    nanNumber.append(reinterpret_cast<const char*>(&nan), sizeof nan);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString make;
    };
    const Case cases[] = {
        {"a text longer than the bytes",
         good + QByteArray("t\x03\xFF\xFF"
                           "abc",
                           7),
         "Make"},
        {"a field number beyond the record", QByteArray("t\x7F\x01\0x", 5) + good, ""},
        {"a NaN", good + nanNumber, "Make"},
        {"a cut number", good + QByteArray("n\x02\0\0", 4), "Make"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFacts back = unpack(c.bytes);
        EXPECT_EQ(back.make, c.make);
        EXPECT_FALSE(back.nclxPrimaries);
        EXPECT_TRUE(back.model.isEmpty());
    }
}

}  // namespace
}  // namespace quorvane::pictures
