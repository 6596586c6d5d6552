// FitPicture with real controls and real files: every picture fitted by its proportions, whatever
// came before; the picture decoded once and no larger than shown; an EXIF-turned photo fitted
// upright.
#include "viewer/view/fit_picture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <map>
#include <memory>

#include "pictures/worker/worker_pool.h"
#include "platform/busy_scope.h"
#include "platform/errors.h"
#include "platform/twips.h"
#include "support/modern_pictures.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::makeTestImage;
using testing::meanDifference;
using testing::referencePixels;
using testing::writePicture;

constexpr double kSamePicture = 6.0;

struct Box {
    const char* name;
    double BW, BH;                // the fit box
    int imageWidth, imageHeight;  // Image1's design size in twips
    int boxWidth, boxHeight;      // Picture1's design size in twips
};
const Box kMain{"main", 5055, 3495, 5055, 3495, 375, 855};
// The full view's box at the window's design size: 15250 x 8500 twips, limited to the 12780
// twips that the window shows right of Image1.
const Box kFullView{"full view", 12780, 8500, 12615, 8415, 615, 255};

// A window's Picture1 and Image1 at their design values.
struct Controls {
    explicit Controls(const Box& box) : window(std::make_unique<QWidget>()) {
        P = new PictureBox(window.get());
        P->resize(twipsToPixels(box.boxWidth), twipsToPixels(box.boxHeight));
        P->hide();
        I = new ImageControl(window.get());
        I->setSizeTwips(box.imageWidth, box.imageHeight);
    }
    std::unique_ptr<QWidget> window;
    PictureBox* P;
    ImageControl* I;
};

// Bytes this process has read from files so far.
qint64 bytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The processor time a process has taken (user and system, from /proc/<pid>/stat) in
// milliseconds, or -1 once it has ended.
qint64 processorMs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces: state
    // is the first, utime the 12th and stime the 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

class FitPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        const struct {
            const char* name;
            QSize size;
        } made[] = {{"640x480.jpg", {640, 480}},     {"480x640.jpg", {480, 640}},
                    {"4000x3000.jpg", {4000, 3000}}, {"1200x800.jpg", {1200, 800}},
                    {"3200x1800.jpg", {3200, 1800}}, {"3000x1000.jpg", {3000, 1000}},
                    {"6000x1500.jpg", {6000, 1500}}, {"300x100.png", {300, 100}}};
        for (const auto& m : made)
            writePicture(path(m.name), makeTestImage(m.size),
                         QFileInfo(m.name).suffix() == "png" ? "png" : "jpg");
        // Photos stored sideways, shown upright through their EXIF orientation.
        testing::writeExifJpeg(path("portrait-6.jpg"), makeTestImage({1200, 1800}), 6);
        testing::writeExifJpeg(path("landscape-8.jpg"), makeTestImage({1800, 1200}), 8);
    }
    static void TearDownTestSuite() { delete dir; }
    static QString path(const QString& name) { return dir->filePath(name); }
    static inline QTemporaryDir* dir = nullptr;
};

// Every picture keeps its proportions: relatively taller than the box it is fitted to the box's
// height, otherwise to its width, whatever was shown before it. The sizes are those of the picture
// box's outer size (the picture and a one-pixel border on each side), in whole pixels.
TEST_F(FitPictureTest, EveryPictureIsFittedByItsProportionsWhateverCameBefore) {
    const struct {
        const char* file;
        QSize picture;         // as decoded, upright
        QSize main, fullView;  // Image1's size in logical pixels
    } cases[] = {
        {"480x640.jpg", {480, 640}, {175, 233}, {426, 567}},        // tall
        {"640x480.jpg", {640, 480}, {310, 233}, {755, 567}},        // 4:3
        {"1200x800.jpg", {1200, 800}, {337, 225}, {850, 567}},      // 3:2
        {"3200x1800.jpg", {3200, 1800}, {337, 190}, {852, 479}},    // 16:9
        {"3000x1000.jpg", {3000, 1000}, {337, 112}, {852, 284}},    // 3:1
        {"6000x1500.jpg", {6000, 1500}, {337, 84}, {852, 213}},     // a panorama
        {"300x100.png", {300, 100}, {337, 114}, {852, 288}},        // smaller than the box
        {"portrait-6.jpg", {1200, 1800}, {155, 232}, {378, 567}},   // stored sideways
        {"landscape-8.jpg", {1800, 1200}, {337, 225}, {850, 567}},  // stored sideways
    };
    const QString before[] = {QString(), path("480x640.jpg"), path("6000x1500.jpg")};
    for (const Box* box : {&kMain, &kFullView})
        for (const auto& c : cases)
            for (const QString& previous : before) {
                SCOPED_TRACE(std::string(c.file) + " in the " + box->name + " box after " +
                             (previous.isEmpty() ? "nothing" : qPrintable(previous)));
                Controls controls(*box);
                if (!previous.isEmpty())
                    FitPicture(previous, *controls.P, *controls.I, box->BW, box->BH);

                FitPicture(path(c.file), *controls.P, *controls.I, box->BW, box->BH);

                EXPECT_EQ(controls.I->size(), box == &kMain ? c.main : c.fullView);
                EXPECT_EQ(controls.P->size(), c.picture + QSize(2, 2));
                EXPECT_TRUE(controls.I->Stretch());
                EXPECT_FALSE(controls.P->isVisible());
            }
}

// HEIC, AVIF and JPEG XL, which Qt does not read, landscape, portrait and turned by their own
// transform: fitted upright, with the control sizes their header's upright size gives.
TEST_F(FitPictureTest, ModernFormatsAreFittedUprightByTheirHeaderSize) {
    const struct {
        const char* name;
        const char* format;
        QSize source;
        bool turned;
    } made[] = {
        {"heic-landscape", "heic", {400, 300}, false}, {"heic-portrait", "heic", {300, 400}, false},
        {"avif-portrait", "avif", {300, 400}, false},  {"avif-turned", "avif", {400, 300}, true},
        {"jxl-landscape", "jxl", {400, 300}, false},   {"jxl-turned", "jxl", {400, 300}, true},
    };
    for (const auto& m : made) {
        const testing::ModernPicture picture = testing::makeModernPicture(
            dir->path(), m.name, m.format, makeTestImage(m.source), m.turned);
        ASSERT_FALSE(picture.path.isEmpty()) << m.name << ": the encoder failed";
        const QSize upright = picture.expected.size();
        for (const Box* box : {&kMain, &kFullView}) {
            SCOPED_TRACE(std::string(m.name) + " in the " + box->name + " box");
            Controls c(*box);
            const QSize before = c.I->size();
            FitPicture(picture.path, *c.P, *c.I, box->BW, box->BH);
            const QSize outer = PictureBox::outerSizeFor(upright);
            EXPECT_EQ(c.P->size(), outer);
            EXPECT_EQ(c.I->size(), fitImageSize(outer, box->BW, box->BH));
            // Upright: the shown pixels are the expected picture, not a turned one.
            const QImage shown = c.I->picture().pixels;
            EXPECT_LE(
                meanDifference(shown, picture.expected.scaled(shown.size(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation)),
                kSamePicture);
        }
    }
}

// Esc on a long decode stops the worker decoding it within 200 ms, and the next picture does not
// wait behind it.
TEST_F(FitPictureTest, EscOnALongDecodeStopsItsWorkerAndTheNextPictureDoesNotWait) {
    // Written in moments; inflating and unfiltering its 16384 rows takes a worker seconds.
    const QString big = path("lang.png");
    ASSERT_TRUE(testing::writePlainPng(big, {16384, 16384}, qRgb(1, 2, 3), {}, 4));
    Controls c(kFullView);
    c.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window.get()));
    FitPicture(path("640x480.jpg"), *c.P, *c.I, kFullView.BW, kFullView.BH);  // workers up
    const std::vector<pid_t> pids = worker_pool::workerPids();

    // How long the whole decode takes at the size the fit shows, when nobody abandons it.
    QElapsedTimer clock;
    clock.start();
    Picture whole = worker_pool::open(big);
    ASSERT_TRUE(worker_pool::decode(whole, {567, 567}));
    const qint64 wholeMs = clock.elapsed();
    ASSERT_GT(wholeMs, 1500) << "the picture decodes too fast for the test";

    std::map<pid_t, qint64> before;
    for (pid_t pid : pids) before[pid] = processorMs(pid);
    qint64 abandonedAt = -1;
    pid_t busy = 0;
    QTimer::singleShot(BusyScope::kCancelAfterMs + 100, [&] {
        // The worker that took processor time since the fit began is the one decoding.
        qint64 most = 0;
        for (pid_t pid : pids)
            if (processorMs(pid) - before[pid] > most) {
                most = processorMs(pid) - before[pid];
                busy = pid;
            }
        abandonedAt = clock.elapsed();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(c.window->windowHandle(), &esc);
    });
    clock.restart();
    EXPECT_EQ(testing::errorOf([&] { FitPicture(big, *c.P, *c.I, kFullView.BW, kFullView.BH); }),
              err::kInvalidPicture);
    ASSERT_GE(abandonedAt, 0) << "Esc was never pressed";
    ASSERT_NE(busy, 0) << "no worker was decoding";
    EXPECT_EQ(c.I->size(), QSize(755, 567)) << "the abandoned picture is not shown";

    // Samples 200 ms and 600 ms after Esc: in between, some scheduler slack at most.
    auto sampleAt = [&](qint64 ms) {
        while (clock.elapsed() < abandonedAt + ms) QThread::msleep(5);
        return std::max<qint64>(0, processorMs(busy));  // a worker replaced takes none
    };
    const qint64 early = sampleAt(200);
    const qint64 late = sampleAt(600);
    EXPECT_LT(late - early, 20) << "the worker went on decoding after Esc";

    // The next picture comes long before the abandoned decode could have ended.
    FitPicture(path("1200x800.jpg"), *c.P, *c.I, kFullView.BW, kFullView.BH);
    const qint64 arrived = clock.elapsed();
    EXPECT_EQ(c.I->size(), QSize(850, 567));
    // Behind it, it would come after the whole decode's time at the earliest.
    EXPECT_LT(arrived + wholeMs / 10, wholeMs)
        << "the next picture waited for the abandoned decode";
}

TEST_F(FitPictureTest, LargePictureIsDecodedOnceAndNoLargerThanShown) {
    // The loader sets Qt's allocation limit to the scaled image for each read, so a decoder that
    // allocated the full 4000 x 3000 frame would fail the fit rather than pass it.
    // The bytes are counted in this process: the loader runs here for this test, not in a
    // decoding worker.
    const QString file = path("4000x3000.jpg");
    Controls c(kMain);
    worker_pool::setInProcess(true);
    const qint64 before = bytesRead();
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
    const qint64 read = bytesRead() - before;
    worker_pool::setInProcess(false);

    EXPECT_LT(read, QFileInfo(file).size() * 3 / 2) << "the file was read more than once";
    const Picture& shown = c.I->picture();
    EXPECT_EQ(shown.pixels.size(), c.I->size() * c.I->devicePixelRatioF());
    EXPECT_LT(meanDifference(shown.pixels, referencePixels(file, c.I->size())), kSamePicture);
    // Painting shows those pixels as they are.
    c.window->show();
    EXPECT_LT(meanDifference(c.I->grab().toImage(), shown.pixels), 1.0);
}

TEST_F(FitPictureTest, PortraitPhotoStoredSidewaysIsFittedUpright) {
    const QString file = path("portrait-6.jpg");
    Controls c(kMain);
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
    EXPECT_EQ(c.I->size(), QSize(155, 232));  // 1200 x 1800 upright, fitted to the box height
    EXPECT_LT(meanDifference(c.I->picture().pixels, referencePixels(file, c.I->size())),
              kSamePicture);
    EXPECT_LT(meanDifference(c.I->picture().pixels, makeTestImage({1200, 1800})
                                                        .scaled(c.I->size(), Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation)),
              kSamePicture)
        << "not the upright picture";
}

TEST_F(FitPictureTest, APanoramaIsDecodedAtTheWidthOfTheBoxWithItsWholeView) {
    const QString file = path("6000x1500.jpg");
    Controls c(kMain);
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);

    ASSERT_EQ(c.I->size(), QSize(337, 84));
    const Picture& shown = c.I->picture();
    EXPECT_EQ(shown.pixels.size(), c.I->size() * c.I->devicePixelRatioF());
    EXPECT_LT(meanDifference(shown.pixels, referencePixels(file, c.I->size())), kSamePicture);
}

TEST_F(FitPictureTest, FailureLeavesBothControlsAsTheyWere) {
    Controls c(kMain);
    FitPicture(path("640x480.jpg"), *c.P, *c.I, kMain.BW, kMain.BH);
    const QSize imageSize = c.I->size(), boxSize = c.P->size();
    const QImage pixels = c.I->picture().pixels;

    testing::writeBytes(path("text.jpg"), "kein Bild");
    for (const auto& [file, number] : {std::pair{path("missing.jpg"), err::kFileNotFound},
                                       std::pair{path("text.jpg"), err::kInvalidPicture}}) {
        try {
            FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
            ADD_FAILURE() << "no failure for " << qPrintable(file);
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), number);
        }
        EXPECT_EQ(c.I->size(), imageSize);
        EXPECT_EQ(c.P->size(), boxSize);
        EXPECT_EQ(c.I->picture().pixels, pixels);
    }
}

}  // namespace
}  // namespace quorvane
