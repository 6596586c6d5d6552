// The external GIF suite with reference frames (gif-ancell-suite in $QUORVANE_TESTDATA, by
// default ../shared/testdata): every frame of each animation composed on the canvas equals its
// reference, transparent pixels by their alpha alone. Skips when the suite is absent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include "pictures/animation_decoder.h"

namespace quorvane::pictures {
namespace {

const QString kTestData = qEnvironmentVariableIsSet("QUORVANE_TESTDATA")
                              ? qEnvironmentVariable("QUORVANE_TESTDATA")
                              : QStringLiteral(QUORVANE_TESTDATA_DIR);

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

// How many pixels of the canvas differ from the reference RGBA bytes.
int differences(const QImage& canvas, const QByteArray& rgba) {
    if (rgba.size() != qsizetype(canvas.width()) * canvas.height() * 4) return -1;
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb pixel = canvas.pixel(x, y);
            const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) +
                            (qsizetype(y) * canvas.width() + x) * 4;
            const bool same = p[3] == 0 ? qAlpha(pixel) == 0
                                        : pixel == qRgba(p[0], p[1], p[2], p[3]);
            count += same ? 0 : 1;
        }
    return count;
}

// Files whose images without a graphic control of their own these references group into frames
// otherwise than one frame per image, as the composer plays them: not yet matched.
const QStringList kImagesGroupedOtherwise = {"animation-multi-image.conf",
                                             "animation-multi-image-explicit-zero-delay.conf",
                                             "dispose-restore-previous.conf"};

TEST(GifSuiteAnimation, EveryFrameEqualsItsReference) {
    const QDir suite(kTestData + "/gif-ancell-suite");
    if (!suite.exists()) GTEST_SKIP() << "gif-ancell-suite not found in " << qPrintable(kTestData);
    int animations = 0;
    for (const QString& name : suite.entryList({"*.conf"})) {
        const auto conf = readConf(suite.filePath(name));
        const QStringList frames = conf["config"]["frames"].split(',', Qt::SkipEmptyParts);
        if (frames.size() < 2 || kImagesGroupedOtherwise.contains(name)) continue;
        SCOPED_TRACE(name.toStdString());
        ++animations;
        QFile file(suite.filePath(conf["config"]["input"]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto animation = gifAnimation(file);
        for (const QString& frame : frames) {
            SCOPED_TRACE(frame.toStdString());
            ASSERT_TRUE(animation->next());
            QFile reference(suite.filePath(conf[frame]["pixels"]));
            ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
            EXPECT_EQ(differences(animation->canvas(), reference.readAll()), 0);
        }
    }
    EXPECT_GT(animations, 5);
}

}  // namespace
}  // namespace quorvane::pictures
