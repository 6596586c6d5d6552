// The picture loader over the external decoder test suites in ../shared/testdata, each file in
// a child process with a time budget: every picture a correct viewer must show loads at its
// right (upright) size, every file it must refuse is refused, and none crashes, hangs or spends
// memory like a bomb. Where Qt's decoders differ from a set's rule, the table records it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "pictures/probe_runner.h"
#include "platform/errors.h"
#include "support/sanitizers.h"

namespace quorvane {
namespace {

using testing::ProbeResult;

const QString kTestData = QStringLiteral(QUORVANE_TESTDATA_DIR);

enum class Expect { Load, Beep, Either };

struct Rule {
    const char* pattern;  // on the path below testdata; the first rule that matches decides
    Expect expect;
    const char* why;  // for Either where a set asks more: what Qt does instead
};

// From each set's SOURCE.md.
const Rule kRules[] = {
    {"^bmpsuite/(g|reference)/", Expect::Load, ""},
    {"^bmpsuite/x/", Expect::Beep, ""},
    {"^bmpsuite/[qb]/", Expect::Either, "questionable or invalid: load or beep"},
    {"^pngsuite/x", Expect::Beep, ""},
    {"^pngsuite/", Expect::Load, ""},
    {"^gif-ancell-suite/(invalid-colors|overflow-codes|plain-text)\\.gif$", Expect::Either,
     "no frames expected; Qt decodes them leniently"},
    {"^gif-ancell-suite/(invalid-code|max-size|overflow-codes-max|zero-(height|size|width))\\.gif$",
     Expect::Beep, ""},
    {"^gif-ancell-suite/(image-zero-(width|height|size)|no-data)\\.gif$", Expect::Either,
     "frames without pixel data; Qt refuses them"},
    {"^gif-ancell-suite/", Expect::Load, ""},
    {"^gif-peterdn-suite/", Expect::Load, ""},
    {"^gif-image-rs/(stall/|image-crate/regression-zero-loop-count)", Expect::Beep, ""},
    {"^gif-image-rs/crashtest/", Expect::Either, "no crash required"},
    {"^gif-image-rs/", Expect::Load, ""},
    {"^wuffs/gif/(background-color|empty-palette|frame-out-of-bounds|metadata-|multiple-|"
     "no-frames|pixel-data-|small-frame-interlaced|transparent-index|zero-width-frame)",
     Expect::Either, "corner case: partial picture or beep"},
    {"truncated", Expect::Either, "truncated: partial picture or beep"},
    {"^wuffs/bmp/rgb24png\\.bmp$", Expect::Either, "BMP with embedded PNG; Qt refuses it"},
    {"^wuffs/other/.*\\.tga$", Expect::Either, "Qt's TGA reader refuses these"},
    {"^wuffs/", Expect::Load, ""},
    {"^jpeg-libjpeg-turbo/.*12\\.jpg$", Expect::Either, "12-bit JPEG; Qt refuses it"},
    {"^jpeg-libjpeg-turbo/", Expect::Load, ""},
    {"^jpeg-exif-orientation/", Expect::Load, ""},
    {"^jpeg-ancell-jpegsuite/(lossless_|ls/)", Expect::Either,
     "lossless or JPEG-LS; Qt refuses it"},
    {"^jpeg-ancell-jpegsuite/[a-z_]+/\\d+x\\d+x(\\d\\d|[0-79])_", Expect::Either,
     "not 8-bit; Qt refuses it"},
    {"^jpeg-ancell-jpegsuite/.*_dnl", Expect::Either, "height in a DNL marker; Qt refuses it"},
    {"^jpeg-ancell-jpegsuite/", Expect::Load, ""},
    {"^jpeg-image-rs/(crashtest/|image-crate/oss-fuzz)", Expect::Either, "no crash required"},
    {"^jpeg-image-rs/", Expect::Load, ""},
    {"^misc-image-rs/bmp-bad/Bad_shortfile", Expect::Either, "truncated: partial picture"},
    {"^misc-image-rs/(bmp|tga)-bad/", Expect::Beep, ""},
    {"^misc-image-rs/[a-z]+-bad/", Expect::Either, "no crash required"},
    {"^misc-image-rs/bmp-good/V3_", Expect::Either, "56-byte V3 header; Qt refuses it"},
    {"^misc-image-rs/ico/lenient-bpp", Expect::Either, "lenient file; Qt refuses it"},
    {"^misc-image-rs/(bmp-lenient|tiff|pnm)/", Expect::Either, "load or beep"},
    {"^misc-image-rs/", Expect::Load, ""},
    {"^fuzz-go-corpus/", Expect::Either, "fuzz input: load or beep"},
};

const Rule* ruleFor(const QString& file) {
    for (const Rule& rule : kRules)
        if (QRegularExpression(rule.pattern).match(file).hasMatch()) return &rule;
    return nullptr;
}

bool isPictureFile(const QString& name) {
    static const QRegularExpression auxiliary(
        "\\.(md|conf|rgba|icc|xmp|tsv|txt)$|^TESTS$|^LICENSE");
    return !auxiliary.match(name).hasMatch();
}

QStringList pictureFiles() {
    QStringList files;
    QDirIterator it(kTestData, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (isPictureFile(it.fileName())) files << QDir(kTestData).relativeFilePath(it.filePath());
    }
    files.sort();
    return files;
}

// The size Qt 6.4.2 read for each file it loaded, from qt6.4-results.tsv.
QHash<QString, QSize> qtSizes() {
    QHash<QString, QSize> sizes;
    QFile tsv(kTestData + "/qt6.4-results.tsv");
    if (!tsv.open(QIODevice::ReadOnly)) return sizes;
    while (!tsv.atEnd()) {
        const QList<QByteArray> fields = tsv.readLine().trimmed().split('\t');
        if (fields.size() < 4 || fields[1] != "load") continue;
        const QList<QByteArray> size = fields[3].split('x');
        if (size.size() == 2)
            sizes.insert(QString::fromUtf8(fields[0]), QSize(size[0].toInt(), size[1].toInt()));
    }
    return sizes;
}

// Upright sizes: the EXIF set is stored turned for half its files; Qt's table has them as stored.
QSize expectedSize(const QString& file, const QHash<QString, QSize>& qt) {
    if (file.startsWith("jpeg-exif-orientation/Landscape")) return {1800, 1200};
    if (file.startsWith("jpeg-exif-orientation/Portrait")) return {1200, 1800};
    return qt.value(file);
}

TEST(PictureCorpus, EveryFileLoadsOrIsRefusedAsItsSetSaysWithoutCrashHangOrBomb) {
    const QStringList files = pictureFiles();
    ASSERT_GT(files.size(), 1600) << "test pictures missing in " << qPrintable(kTestData);
    const QHash<QString, QSize> qt = qtSizes();
    const QHash<QString, ProbeResult> results = testing::probePictures(kTestData, files);

    int loaded = 0, refused = 0;
    for (const QString& file : files) {
        const Rule* rule = ruleFor(file);
        ASSERT_NE(rule, nullptr) << "no rule for " << qPrintable(file);
        SCOPED_TRACE(file.toStdString() + " " + rule->why);
        ASSERT_TRUE(results.contains(file)) << "no result";
        const ProbeResult& result = results[file];
        ASSERT_TRUE(result.kind == ProbeResult::Loaded || result.kind == ProbeResult::Failed)
            << testing::kindName(result.kind);
        // Nothing here is large: a worker that grows beyond this decoded like a bomb.
        if (!testing::kAddressSanitizer) EXPECT_LT(result.peakRssKiB, 128 * 1024);
        if (result.kind == ProbeResult::Loaded) {
            ++loaded;
            EXPECT_NE(rule->expect, Expect::Beep)
                << "loaded " << result.size.width() << "x" << result.size.height() << ", must beep";
            EXPECT_FALSE(result.pixels.isEmpty());
            EXPECT_LE(result.pixels.width(), result.size.width());
            EXPECT_LE(result.pixels.height(), result.size.height());
            if (rule->expect == Expect::Load) EXPECT_EQ(result.size, expectedSize(file, qt));
        } else {
            ++refused;
            EXPECT_EQ(result.error, err::kInvalidPicture);
            EXPECT_NE(rule->expect, Expect::Load) << "refused, must load";
        }
    }
    std::printf("%lld files: %d loaded, %d refused\n", static_cast<long long>(files.size()), loaded,
                refused);
}

}  // namespace
}  // namespace quorvane
