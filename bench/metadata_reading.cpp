// What reading a picture's metadata costs:
//   - the facts of a 24-megapixel JPEG with a camera's full EXIF block, read in a decoding
//     worker (sent the descriptor, answered with the packed facts), beside `exiv2 -pa` on the same
//     file, a whole process (target: <= 0.5 x its time);
//   - what the open properties window adds to a browsing step: its update when the shown
//     picture changes (the facts from a worker, the rows built and laid out), from one camera
//     picture to the next (target: <= 5 ms); and a step in the real main window to a neighbour
//     decoded ahead, from the key to the picture painted, with the window closed and open
//     (median of 5 steps each).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "app/windows.h"
#include "generated_photos.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "properties/frm_properties.h"
#include "properties/properties_window.h"
#include "viewer/browse/browsing.h"
#include "viewer/form1.h"

namespace {

using namespace quorvane;
using bench::kPictureSize;
using bench::makePhoto;

QString photos[2];

bool writeCameraJpeg(const QString& path, int variant) {
    QImageWriter writer(path, "jpg");
    writer.setQuality(90);
    if (!writer.write(makePhoto(variant))) return false;
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-q"),
                                            QStringLiteral("-overwrite_original"),
                                            QStringLiteral("-Make=Quorvane Optics"),
                                            QStringLiteral("-Model=QX-7"),
                                            QStringLiteral("-LensModel=QO 50mm F1.8"),
                                            QStringLiteral("-ExposureTime=1/250"),
                                            QStringLiteral("-FNumber=2.8"),
                                            QStringLiteral("-ISO=400"),
                                            QStringLiteral("-FocalLength=50"),
                                            QStringLiteral("-FocalLengthIn35mmFormat=75"),
                                            QStringLiteral("-EXIF:Flash#=1"),
                                            QStringLiteral("-ExposureCompensation=-0.7"),
                                            QStringLiteral("-DateTimeOriginal=2026:12:24 18:30:05"),
                                            QStringLiteral("-OffsetTimeOriginal=+01:00"),
                                            QStringLiteral("-GPSLatitude=46.49861"),
                                            QStringLiteral("-GPSLatitudeRef=N"),
                                            QStringLiteral("-GPSLongitude=11.35472"),
                                            QStringLiteral("-GPSLongitudeRef=E"),
                                            QStringLiteral("-GPSAltitude=262"),
                                            QStringLiteral("-Artist=Erika Muster"),
                                            QStringLiteral("-Copyright=Erika Muster"),
                                            QStringLiteral("-XMP-dc:Title=Bozen"),
                                            QStringLiteral("-IPTC:Caption-Abstract=Abend"),
                                            path});
    return tool.waitForFinished(60000) && tool.exitCode() == 0;
}

void workerFacts(benchmark::State& state) {
    for (auto _ : state)
        if (worker_pool::facts(photos[0]).make.isEmpty()) state.SkipWithError("no facts");
}

void exiv2Process(benchmark::State& state) {
    for (auto _ : state) {
        QProcess exiv2;
        exiv2.setStandardOutputFile(QProcess::nullDevice());
        exiv2.start(QStringLiteral("exiv2"), {QStringLiteral("-pa"), photos[0]});
        if (!exiv2.waitForFinished(30000) || exiv2.exitCode() != 0)
            state.SkipWithError("exiv2 failed");
    }
}

AppContext* context = nullptr;

void propertiesUpdate(benchmark::State& state) {
    auto& window = context->windows.get<frmProperties>();
    window.show();
    int next = 0;
    for (auto _ : state) {
        window.showPicture(photos[next], kPictureSize);
        next = 1 - next;
        QApplication::processEvents();  // laid out and painted, as in the step's frame
    }
    window.hide();
}

// Runs events until the image control was painted showing path; the microseconds since `since`.
qint64 paintedAfter(ImageControl& image, const QString& path, const QElapsedTimer& since) {
    struct Watch : QObject {
        ImageControl* image;
        QString path;
        qint64 at = -1;
        const QElapsedTimer* since;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && image->picture().path == path && at < 0)
                QTimer::singleShot(0, this, [this] { at = since->nsecsElapsed() / 1000; });
            return false;
        }
    } watch;
    watch.image = &image;
    watch.path = path;
    watch.since = &since;
    image.installEventFilter(&watch);
    QElapsedTimer limit;
    limit.start();
    while (watch.at < 0 && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    image.removeEventFilter(&watch);
    return watch.at;
}

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : double(values[values.size() / 2]);
}

// Steps with → from pictures[first] through the next `steps`, each after its neighbours had time
// to decode ahead: the key-to-paint times.
std::vector<qint64> steps(AppContext& ctx, const QStringList& pictures, int first, int count) {
    Form1& form1 = ctx.windows.get<Form1>();
    browsing::show(ctx, pictures[first]);
    std::vector<qint64> times;
    for (int i = first + 1; i <= first + count; ++i) {
        QApplication::setActiveWindow(&form1);
        QTest::qWaitForWindowActive(&form1);
        settle(2500);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&form1, Qt::Key_Right);
        times.push_back(paintedAfter(*form1.Image1, pictures[i], clock));
    }
    return times;
}

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medianMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medianMs[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    for (int i = 0; i < 2; ++i) {
        photos[i] = dir.filePath(QStringLiteral("camera-%1.jpg").arg(i));
        if (!writeCameraJpeg(photos[i], i)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(photos[i]));
            return 1;
        }
    }
    auto platform = Platform::real({QStringLiteral("bench_metadata_reading")});
    AppContext ctx(*platform);
    registerWindows(ctx);
    context = &ctx;
    worker_pool::start();
    worker_pool::facts(photos[1]);  // the workers running

    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> cases[] = {{"metadata/24MP/worker", workerFacts},
                                                      {"metadata/24MP/exiv2-pa", exiv2Process},
                                                      {"step/properties-update", propertiesUpdate}};
    for (const auto& [name, function] : cases)
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto& m = collector.medianMs;
    const double worker = m["metadata/24MP/worker"], exiv2 = m["metadata/24MP/exiv2-pa"];
    std::printf(
        "\nmetadata of a 24 MP JPEG: worker %.2f ms, exiv2 -pa %.2f ms: %.2f x "
        "(target <= 0.5 x)\n",
        worker, exiv2, exiv2 > 0 ? worker / exiv2 : 0.0);
    std::printf("properties window's update in a step: %.2f ms (target <= 5 ms)\n",
                m["step/properties-update"]);

    // Real steps in the main window through a folder of the two camera photos.
    QStringList pictures;
    for (int i = 0; i < 12; ++i) {
        pictures << dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 2, 10, QChar('0')));
        QFile::copy(photos[i % 2], pictures.back());
    }
    ctx.windows.Show(Form1::kName);
    const double closed = median(steps(ctx, pictures, 0, 5)) / 1000;
    properties_window::toggle(ctx, QString::fromLatin1(Form1::kName));
    const double open = median(steps(ctx, pictures, 6, 5)) / 1000;
    std::printf(
        "a step to a neighbour decoded ahead, key to paint: %.2f ms with the properties "
        "closed, %.2f ms open: %+.2f ms (target <= 5 ms)\n",
        closed, open, open - closed);
    return 0;
}
