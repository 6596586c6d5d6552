// How soon the overview's first screen is there, each case in a child process of its own:
//   - the first 24 thumbnails (6 x 4 on screen) of a folder of 4000 x 3000 JPEGs painted after
//     the window shows, beside decoding those 24 alone through the same loader (target: at most
//     1.2x);
//   - the same with a shared thumbnail cache filled for the folder (target: at most 50 ms);
//   - the window of a folder of 100,000 files shown with its first names (target: within 1 s).
// Times are medians of 3 runs. The folders are written at start in a temporary folder or in
// --dir=FOLDER, and kept there.
//
//   bench_overview_first_screen [--dir=FOLDER]
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

#include "app/windows.h"
#include "child_runs.h"
#include "overview/overview.h"
#include "overview/shared_cache.h"
#include "overview/thumbnail_loader.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "process_peaks.h"
#include "streamed_pictures.h"

namespace {

using namespace quorvane;

constexpr int kVisible = 24;
constexpr int kRuns = 3;

void runEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents();
}

// A child: the overview of shown's folder, 6 x 4 cells on screen; prints "result MS", the time
// from showing it until the first `visible` thumbnails (0: the first names) are painted.
int overviewChild(const QString& shown, int visible) {
    auto platform = Platform::real({QCoreApplication::applicationFilePath(), shown});
    AppContext ctx(*platform);
    registerWindows(ctx);
    ctx.windows.Show(QStringLiteral("Form1"));
    worker_pool::start();
    bench::waitForWorkers();
    runEvents(300);
    auto& overview = static_cast<Overview&>(ctx.windows.Load(QString::fromLatin1(Overview::kName)));
    const QSize cell = overview.grid->gridSize();
    overview.resize(6 * cell.width() + 30, 4 * cell.height() + 40);
    struct PaintWatch : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    overview.grid->viewport()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    ctx.windows.Show(QString::fromLatin1(Overview::kName));
    const auto ready = [&] {
        if (overview.grid->names().isEmpty()) return false;
        for (int row = 0; row < visible; ++row)
            if (!overview.grid->hasThumbnail(row)) return false;
        return true;
    };
    while (!ready() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int paints = watch.paints;
    while (watch.paints == paints && clock.elapsed() < 60000) QCoreApplication::processEvents();
    std::printf("result %.1f\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

// A child: the first `visible` files decoded alone through the loader; prints "result MS".
int aloneChild(const QString& folder, int side) {
    worker_pool::start();
    bench::waitForWorkers();
    QStringList files = QDir(folder).entryList({"photo-*.jpg"}, QDir::Files, QDir::Name);
    ThumbnailLoader loader;
    std::vector<ThumbnailLoader::Job> jobs;
    for (int i = 0; i < kVisible; ++i) jobs.push_back({folder + '/' + files[i], side, 1.0});
    int ready = 0;
    QObject::connect(&loader, &ThumbnailLoader::ready, [&] { ++ready; });
    QElapsedTimer clock;
    clock.start();
    loader.want(std::move(jobs));
    while (ready < kVisible) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("result %.1f\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

double medianMs(const QStringList& arguments, const QString& cacheHome = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!cacheHome.isEmpty()) environment.insert("XDG_CACHE_HOME", cacheHome);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const QByteArray out = bench::selfOutput(arguments, -1, environment);
        double ms = -1;
        const int at = out.indexOf("result ");
        if (at >= 0) std::sscanf(out.constData() + at, "result %lf", &ms);
        runs.push_back(ms);
    }
    return bench::median(runs);
}

// A cache with a valid 256 x 192 thumbnail for each file, in the way thumbnailers write them.
void fillCache(const QString& cacheHome, const QStringList& files) {
    const QString large = cacheHome + "/thumbnails/large";
    QDir().mkpath(large);
    QImage image(256, 192, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    for (const QString& file : files) {
        const QString name = shared_cache::candidates(cacheHome + "/thumbnails", file, 256).first();
        if (QFile::exists(name)) continue;
        QImage thumbnail = image;
        thumbnail.setText("Thumb::URI", shared_cache::uriFor(file));
        thumbnail.setText("Thumb::MTime",
                          QString::number(QFileInfo(file).lastModified().toSecsSinceEpoch()));
        thumbnail.save(name, "PNG");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--overview=")) return overviewChild(argument.mid(11), kVisible);
        if (argument.startsWith("--names=")) return overviewChild(argument.mid(8), 0);
        if (argument.startsWith("--alone=")) return aloneChild(argument.mid(8), 160);
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
    }
    QDir().mkpath(folder);
    const QString photo =
        bench::ensurePicture(folder, "photo-4000x3000.jpg", bench::Kind::Jpeg, {4000, 3000});
    const QString screen = folder + "/first-screen";
    const QStringList files = bench::linkedFolder(screen, photo, 200);
    const QString cacheHome = folder + "/cache";
    fillCache(cacheHome, files);
    const QString big = folder + "/hundred-thousand";
    QDir().mkpath(big);
    for (int i = 1; i <= 100000; ++i) {
        const QString file = QStringLiteral("%1/%2.jpg").arg(big).arg(i);
        if (!QFile::exists(file)) QFile(file).open(QIODevice::WriteOnly);
    }
    if (!QFile::exists(big + "/0.jpg")) QFile::copy(photo, big + "/0.jpg");

    const double alone = medianMs({"--alone=" + screen});
    const double painted = medianMs({"--overview=" + files.first()}, scratch.filePath("empty"));
    const double cached = medianMs({"--overview=" + files.first()}, cacheHome);
    const double names = medianMs({"--names=" + big + "/0.jpg"}, scratch.filePath("empty"));
    std::printf("first screen of the overview (%d thumbnails of 4000 x 3000 JPEGs at 160 px)\n",
                kVisible);
    std::printf("  the %d decoded alone                 %8.1f ms\n", kVisible, alone);
    std::printf("  painted in the overview               %8.1f ms   %.2fx (target <= 1.2x)\n",
                painted, painted / alone);
    std::printf("  painted from a filled shared cache    %8.1f ms   (target <= 50 ms)\n", cached);
    std::printf("100,000 files: the window with its first names %8.1f ms (target <= 1000 ms)\n",
                names);
    return 0;
}
