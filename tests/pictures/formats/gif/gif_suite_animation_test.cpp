// The external GIF suites with reference frames (gif-ancell-suite and gif-peterdn-suite in
// $QUORVANE_TESTDATA, by default ../shared/testdata): every frame of each animation composed on
// the canvas equals its reference, transparent pixels by their alpha alone, and no frame is
// left over. Each suite skips when it is absent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include "pictures/animation/animation_open.h"
#include "pictures/core/animation_decoder.h"
#include "pictures/formats/gif/gif_animation.h"
#include "support/test_data.h"

namespace quorvane::pictures {
namespace {

const QString kTestData = testing::testDataDir();

// A suite's description: section -> key -> value.
QMap<QString, QMap<QString, QString>> readConf(const QString& path) {
    QMap<QString, QMap<QString, QString>> conf;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return conf;
    QString section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) section = line.mid(1, line.size() - 2);
        const qsizetype eq = line.indexOf('=');
        if (!line.startsWith('#') && eq > 0)
            conf[section][line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return conf;
}

// How many pixels of the canvas differ from the reference; -1 when the sizes differ.
int differences(const QImage& canvas, const QImage& reference) {
    if (reference.size() != canvas.size()) return -1;
    const QImage expected = reference.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb pixel = canvas.pixel(x, y), want = expected.pixel(x, y);
            const bool same = qAlpha(want) == 0 ? qAlpha(pixel) == 0 : pixel == want;
            count += same ? 0 : 1;
        }
    return count;
}

// Reference pixels as 8-bit RGBA bytes of the canvas's size.
QImage rgbaPixels(const QString& path, QSize size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != qsizetype(size.width()) * size.height() * 4) return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(),
                  size.width() * 4, QImage::Format_RGBA8888)
        .copy();
}

// The references draw an image with an explicit delay of 0 into the next image's frame; it is
// shown for 100 ms here, as browsers show it.
const QStringList kZeroDelaysGroupedOtherwise = {"animation-multi-image-explicit-zero-delay.conf"};

TEST(GifSuiteAnimation, EveryFrameEqualsItsReference) {
    const QDir suite(kTestData + "/gif-ancell-suite");
    if (!suite.exists()) GTEST_SKIP() << "gif-ancell-suite not found in " << qPrintable(kTestData);
    int animations = 0;
    for (const QString& name : suite.entryList({"*.conf"})) {
        const auto conf = readConf(suite.filePath(name));
        const QStringList frames = conf["config"]["frames"].split(',', Qt::SkipEmptyParts);
        if (frames.size() < 2 || kZeroDelaysGroupedOtherwise.contains(name)) continue;
        SCOPED_TRACE(name.toStdString());
        ++animations;
        QFile file(suite.filePath(conf["config"]["input"]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto animation = gifAnimation(file);
        for (const QString& frame : frames) {
            SCOPED_TRACE(frame.toStdString());
            ASSERT_TRUE(animation->next());
            const QImage& canvas = animation->canvas();
            EXPECT_EQ(differences(canvas,
                                  rgbaPixels(suite.filePath(conf[frame]["pixels"]), canvas.size())),
                      0);
        }
        EXPECT_FALSE(animation->next());
    }
    EXPECT_GT(animations, 5);
}

// Four frames to each animated GIF, NAME-K.png the frame K; the two still ones are no
// animation. The suite's loop files loop for ever; one without a loop extension does too, as
// picture viewers play it.
TEST(GifSuiteAnimation, PeterdnFramesEqualTheirReferences) {
    const QDir suite(kTestData + "/gif-peterdn-suite");
    if (!suite.exists()) GTEST_SKIP() << "gif-peterdn-suite not found in " << qPrintable(kTestData);
    const QStringList files = suite.entryList({"*.gif"});
    EXPECT_EQ(files.size(), 13);
    int animations = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(suite.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto animation = openAnimation(file);
        if (name.startsWith("static_")) {
            EXPECT_EQ(animation, nullptr);
            continue;
        }
        ASSERT_NE(animation, nullptr);
        ++animations;
        const QString base = name.chopped(4);
        // Each frame is shown for a second; the variable one's third for a tenth.
        const bool variable = base == "animated_loop_variable_delay";
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(animation->next());
            const QImage reference(
                suite.filePath(QStringLiteral("frames/%1-%2.png").arg(base).arg(k)));
            ASSERT_FALSE(reference.isNull());
            EXPECT_EQ(differences(animation->canvas(), reference), 0);
            EXPECT_EQ(animation->delayMs(), variable && k == 2 ? 100 : 1000);
        }
        EXPECT_FALSE(animation->next());
        EXPECT_EQ(animation->plays(), 0);
    }
    EXPECT_EQ(animations, 11);
}

}  // namespace
}  // namespace quorvane::pictures
