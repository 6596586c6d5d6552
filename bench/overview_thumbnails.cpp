// The overview's thumbnails, measured beside their peers in one run:
//   - all thumbnails of a folder of 4000 x 3000 JPEGs at 256 px through the workers the program
//     uses (ThumbnailLoader), beside `vipsthumbnail --size 256` over the same files in one
//     process (target: at most 1.0x its time);
//   - peak memory of the program and its workers while the overview scrolls through a folder of
//     10,000 such pictures at full speed, beside the main window alone showing a 640 x 480 JPEG
//     (target: at most 64 MB above it), and the longest gap between two paints of the grid while
//     it scrolls (target: at most 16 ms).
// Each memory figure comes from a child process of its own (process_peaks.h). The folders are
// hard links to one photo, written at start in a temporary folder or in --dir=FOLDER, kept there.
//
//   bench_overview_thumbnails [--dir=FOLDER] [--count=1000] [--scrolled=10000]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/windows.h"
#include "child_runs.h"
#include "overview/overview.h"
#include "overview/thumbnail_loader.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "process_peaks.h"
#include "streamed_pictures.h"

namespace {

using namespace quorvane;

void startWorkers() {
    worker_pool::start();
    bench::waitForWorkers();
}

// Ours: every thumbnail asked for at once, as a grid with all of them on screen would.
double oursMs(const QStringList& files, int side) {
    ThumbnailLoader loader;
    std::vector<ThumbnailLoader::Job> jobs;
    for (const QString& file : files) jobs.push_back({file, side, 1.0});
    int ready = 0, broken = 0;
    QObject::connect(&loader, &ThumbnailLoader::ready,
                     [&](const QString&, int, const QImage& image) {
                         ++ready;
                         broken += image.isNull();
                     });
    QElapsedTimer clock;
    clock.start();
    loader.want(std::move(jobs));
    while (ready < files.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (broken) std::fprintf(stderr, "%d thumbnails failed\n", broken);
    return ms;
}

double vipsMs(const QStringList& files, const QString& output) {
    QDir().mkpath(output);
    QProcess vips;
    vips.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    vips.start("vipsthumbnail", QStringList{"--size", "256", "-o", output + "/%s.png"} + files);
    vips.waitForFinished(-1);
    return vips.exitCode() == 0 ? clock.nsecsElapsed() / 1e6 : -1;
}

// A child: the main window showing `shown`, and with `scroll`, the overview of its folder
// scrolled from top to bottom a row every 5 ms. Prints "result PEAK_KIB LONGEST_GAP_MS ROWS".
int windowChild(const QString& shown, bool scroll) {
    bench::ProcessPeaks peaks;
    auto platform = Platform::real({QCoreApplication::applicationFilePath(), shown});
    AppContext ctx(*platform);
    registerWindows(ctx);
    ctx.windows.Show(QStringLiteral("Form1"));
    startWorkers();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents();
    double longest = 0;
    int rows = 0;
    if (scroll) {
        ctx.windows.Show(QString::fromLatin1(Overview::kName));
        auto& overview =
            static_cast<Overview&>(ctx.windows.Load(QString::fromLatin1(Overview::kName)));
        QScrollBar* bar = overview.grid->verticalScrollBar();
        QElapsedTimer wait;
        wait.start();
        while (overview.grid->names().size() < 2 && wait.elapsed() < 10000)
            QCoreApplication::processEvents();
        while (wait.elapsed() < 1000) QCoreApplication::processEvents();
        // The paints of the grid, and the longest time between two while it scrolls.
        struct PaintWatch : QObject {
            QElapsedTimer clock;
            qint64 last = -1, longest = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    const qint64 now = clock.nsecsElapsed();
                    if (last >= 0) longest = std::max(longest, now - last);
                    last = now;
                }
                return false;
            }
        } watch;
        watch.clock.start();
        overview.grid->viewport()->installEventFilter(&watch);
        const int step = overview.grid->gridSize().height();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            bar->setValue(bar->value() + step);
            ++rows;
        });
        ticker.start(5);
        while (bar->value() < bar->maximum())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        longest = watch.longest / 1e6;
        overview.grid->viewport()->removeEventFilter(&watch);
        QElapsedTimer tail;
        tail.start();
        while (tail.elapsed() < 1000) QCoreApplication::processEvents();
    }
    peaks.stop();
    std::printf("result %ld %.1f %d\n", peaks.programKiB() + peaks.workersKiB(), longest, rows);
    std::fflush(stdout);
    std::_Exit(0);  // the windows and workers go with the process
}

struct Child {
    bool ok = false;
    double peakMB = 0, gapMs = 0;
    int rows = 0;
};

Child runChild(const QStringList& arguments) {
    const QByteArray out = bench::selfOutput(arguments);
    Child run;
    long kib = 0;
    const int at = out.indexOf("result ");
    if (at >= 0 &&
        std::sscanf(out.constData() + at, "result %ld %lf %d", &kib, &run.gapMs, &run.rows) == 3) {
        run.ok = true;
        run.peakMB = kib / 1024.0;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    int count = 1000, scrolled = 10000;
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--main=")) return windowChild(argument.mid(7), false);
        if (argument.startsWith("--scroll=")) return windowChild(argument.mid(9), true);
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
        if (argument.startsWith("--count=")) count = argument.mid(8).toInt();
        if (argument.startsWith("--scrolled=")) scrolled = argument.mid(11).toInt();
    }
    QDir().mkpath(folder);
    const QString photo =
        bench::ensurePicture(folder, "photo-4000x3000.jpg", bench::Kind::Jpeg, {4000, 3000});
    const QString small =
        bench::ensurePicture(folder, "small-640x480.jpg", bench::Kind::Jpeg, {640, 480});
    const QStringList files =
        bench::linkedFolder(folder + "/thumbnails-" + QString::number(count), photo, count);

    startWorkers();
    const double ours = oursMs(files, 256);
    const bool peer = !QStandardPaths::findExecutable("vipsthumbnail").isEmpty();
    const double vips = peer ? vipsMs(files, scratch.filePath("vips-out")) : -1;
    std::printf("%d thumbnails of 4000 x 3000 JPEGs at 256 px\n", count);
    std::printf("  ours (ThumbnailLoader, 2 workers)   %8.0f ms\n", ours);
    if (vips > 0)
        std::printf(
            "  vipsthumbnail --size 256            %8.0f ms   ours/vips %.2fx (target <= 1.0x)\n",
            vips, ours / vips);

    const QString big = folder + "/scrolled-" + QString::number(scrolled);
    bench::linkedFolder(big, photo, scrolled);
    const QString shownInBig = big + "/00000-small.jpg";
    if (!QFile::exists(shownInBig)) QFile::copy(small, shownInBig);
    const Child alone = runChild({"--main=" + small});
    const Child scrolling = runChild({"--scroll=" + shownInBig});
    std::printf("peak memory, program and workers\n");
    std::printf("  main window with a 640 x 480 JPEG   %8.1f MB\n", alone.peakMB);
    std::printf("  overview scrolled through %d    %8.1f MB   above it %.1f MB (target <= 64 MB)\n",
                scrolled, scrolling.peakMB, scrolling.peakMB - alone.peakMB);
    std::printf("  longest paint gap while scrolling   %8.1f ms   (%d steps; target <= 16 ms)\n",
                scrolling.gapMs, scrolling.rows);
    return alone.ok && scrolling.ok ? 0 : 1;
}
