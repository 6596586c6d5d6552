// Stepping through a folder of 24-megapixel JPEGs in the real main window on the offscreen
// platform, with keys sent as the window system sends them:
//   - the first step after start: the program starts as from the command line on a picture in
//     the middle of the folder (splash, then the main window), is left to be looked at for 1 s,
//     and → is pressed with no step before it: from the key to the next picture painted
//     (target: <= 12 ms, as for later steps);
//   - a step to a neighbour decoded ahead: from the key to the picture painted, median and worst
//     of 10 steps, each after its neighbours had time to decode ahead (target: median <= 16 ms);
//   - the same step when nothing was decoded ahead, the time of one decode;
//   - a step to a neighbour decoded ahead in the full view, from the key to the full view's
//     picture painted (the main window behind it follows), median and worst of 10 steps;
//   - holding → at 30 keys a second through 200 pictures without waiting: from the last key to
//     the final picture painted (target: within one decode), and the peak memory of the program
//     and its decoding workers after stepping through 10 and through 200 pictures (target:
//     growth <= 16 MB).
//
//   bench_browsing_steps [--pictures N]    (default 200)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/module1.h"
#include "app/windows.h"
#include "generated_photos.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "viewer/browse/browsing.h"
#include "viewer/form1.h"
#include "viewer/form3.h"
#include "viewer/view/picture_cache.h"

namespace {

using namespace quorvane;
using bench::kPictureSize;
using bench::makePhoto;

// Peak resident memory in KiB of one process, from /proc.
long peakKiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

long programAndWorkersPeakKiB() {
    long total = peakKiB(getpid());
    for (pid_t pid : worker_pool::workerPids())
        if (pid > 0) total += peakKiB(pid);
    return total;
}

// Notes when Image1 is painted showing a given picture.
class PaintWatch : public QObject {
public:
    static constexpr int kGiveUpMs = 10000;

    explicit PaintWatch(ImageControl& image) : image_(image) { image.installEventFilter(this); }
    // Runs events until Image1 was painted with path; the milliseconds since `since` started.
    // A picture not painted within kGiveUpMs ends the measurement with its reason, rather than
    // leaving it asleep for ever.
    qint64 waitFor(const QString& path, const QElapsedTimer& since) {
        expected_ = path;
        paintedAt_ = -1;
        since_ = &since;
        bool givenUp = false;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&givenUp] { givenUp = true; });
        giveUp.start(kGiveUpMs);
        while (paintedAt_ < 0 && !givenUp)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (paintedAt_ < 0) {
            std::fprintf(stderr, "%s was not painted within %d ms; the window shows '%s'\n",
                         qPrintable(path), kGiveUpMs, qPrintable(image_.picture().path));
            std::exit(1);
        }
        return paintedAt_;
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && since_ && image_.picture().path == expected_ &&
            paintedAt_ < 0)
            // After the paint itself: the filter sees it first.
            QTimer::singleShot(0, this, [this] { paintedAt_ = since_->elapsed(); });
        return false;
    }

private:
    ImageControl& image_;
    QString expected_;
    qint64 paintedAt_ = -1;
    const QElapsedTimer* since_ = nullptr;
};

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : double(values[values.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const int countAt = int(args.indexOf("--pictures"));
    const int count = countAt > 0 && countAt + 1 < args.size() ? args[countAt + 1].toInt() : 200;

    QTemporaryDir dir;
    std::printf("generating %d pictures of %d x %d ...\n", count, kPictureSize.width(),
                kPictureSize.height());
    const QStringList pictures = bench::makePictures(dir.path(), count, [](int i) {
        return QStringLiteral("IMG_%1.jpg").arg(i, 3, 10, QChar('0'));
    });

    // The program starts as it does from a command line naming a picture in the middle of the
    // folder: its arguments begin with the program's own name, which is not part of the command
    // line the main window reads. Main shows the splash, then the main window with the picture.
    const int firstAt = count / 2;
    auto platform = Platform::real({args.value(0), pictures[firstAt]});
    AppContext ctx(*platform);
    registerWindows(ctx);
    worker_pool::start();
    Main(ctx);
    Form1& form1 = ctx.windows.get<Form1>();
    // The shortcuts that take the keys are the window's: it must be the active one.
    if (!QTest::qWaitForWindowActive(&form1) || form1.Tag != pictures[firstAt]) {
        std::fprintf(stderr, "the main window did not start active on %s (it shows '%s')\n",
                     qPrintable(pictures[firstAt]), qPrintable(form1.Tag));
        return 1;
    }
    PaintWatch paints(*form1.Image1);
    QElapsedTimer clock;

    // The first step after start: the picture looked at for 1 s, then one key.
    settle(1000);
    clock.start();
    QTest::keyClick(&form1, Qt::Key_Right);
    const qint64 firstStep = paints.waitFor(pictures[firstAt + 1], clock);

    // One decode: a step to a picture nobody decoded ahead.
    picture_cache::setEnabled(false);
    browsing::show(ctx, pictures[0]);
    settle(500);
    std::vector<qint64> decodes;
    for (int i = 1; i <= 3; ++i) {
        clock.start();
        QTest::keyClick(&form1, Qt::Key_Right);
        decodes.push_back(paints.waitFor(pictures[i], clock));
    }
    const double decode = median(decodes);

    // Steps to neighbours decoded ahead.
    picture_cache::setEnabled(true);
    browsing::show(ctx, pictures[10]);
    std::vector<qint64> aheads;
    for (int i = 11; i <= 20; ++i) {
        settle(2500);  // time for both neighbours to decode ahead
        clock.start();
        QTest::keyClick(&form1, Qt::Key_Right);
        aheads.push_back(paints.waitFor(pictures[i], clock));
    }

    // Holding → at 30 keys a second: through 10 pictures, then through all.
    // The keys come from a timer, which runs while a picture decodes, as a held key's repeats do.
    auto hold = [&](int from, int keys) {
        browsing::show(ctx, pictures[from]);
        settle(2500);
        int sent = 0;
        QTimer repeat;
        repeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            QTest::keyClick(&form1, Qt::Key_Right);
            if (++sent == keys) {
                repeat.stop();
                clock.start();
            }
        });
        repeat.start(33);
        while (sent < keys) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return paints.waitFor(pictures[from + keys], clock);
    };
    const qint64 afterTen = hold(21, 10);
    const long peakTen = programAndWorkersPeakKiB();
    const qint64 afterAll = hold(0, count - 1);
    const long peakAll = programAndWorkersPeakKiB();

    // Steps in the full view to neighbours decoded ahead for it.
    form1.Command3_Click();
    Form3& form3 = ctx.windows.get<Form3>();
    QTest::qWaitForWindowExposed(&form3);
    PaintWatch fullPaints(*form3.Image1);
    const int fullFrom = std::min(30, count - 11);
    browsing::show(ctx, pictures[fullFrom]);
    std::vector<qint64> fullAheads;
    for (int i = fullFrom + 1; i <= fullFrom + 10; ++i) {
        settle(2500);
        clock.start();
        QTest::keyClick(&form3, Qt::Key_Right);
        fullAheads.push_back(fullPaints.waitFor(pictures[i], clock));
    }

    std::printf(
        "first step after start, from the command line's picture: %lld ms (target: <= 12 ms)\n",
        firstStep);
    std::printf("one decode (no decode ahead), median of 3:  %.0f ms\n", decode);
    std::printf(
        "step to a neighbour decoded ahead, 10 steps: median %.0f ms, worst %lld ms "
        "(target: median <= 16 ms)\n",
        median(aheads), *std::max_element(aheads.begin(), aheads.end()));
    std::printf("the same in the full view, 10 steps: median %.0f ms, worst %lld ms\n",
                median(fullAheads), *std::max_element(fullAheads.begin(), fullAheads.end()));
    std::printf(
        "30 keys a second, last key to final picture: %lld ms through 10, %lld ms "
        "through %d (target: within one decode, %.0f ms)\n",
        afterTen, afterAll, count - 1, decode);
    std::printf(
        "peak memory, program and workers: %.1f MB after 10 steps, %.1f MB after %d "
        "(growth %.1f MB; target <= 16 MB)\n",
        peakTen / 1024.0, peakAll / 1024.0, count - 1, (peakAll - peakTen) / 1024.0);
    return 0;
}
