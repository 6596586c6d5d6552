// What decoding in the locked-down workers costs, side by side with decoding in this process:
// FitPicture of a 24-megapixel JPEG into the main window's box and into the full view's box, and
// of a 640 x 480 one (the fixed cost of a request), in wall-clock time, since the work moves to
// another process. Also what starting a worker costs the window process, and how soon a fresh
// worker answers its first request (it gets ready while the splash shows).
//
// The allowance: at most 5 % or 3 ms more per picture, whichever is larger.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_client.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "viewer/view/fit_picture.h"

namespace {

using namespace quorvane;

// Smooth colour fields with noise, which JPEG compresses about as a camera's photo.
QImage makePhoto(QSize size) {
    QImage photo(size, QImage::Format_RGB32);
    quint32 state = 0x9E3779B9;
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        const double fy = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const double fx = double(x) / size.width();
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int n = int(state & 15) - 8;
            line[x] = qRgb(qBound(0, int(128 + 100 * std::sin(fx * 7 + fy * 3)) + n, 255),
                           qBound(0, int(128 + 90 * std::sin(fx * 11 - fy * 4)) + n, 255),
                           qBound(0, int(128 + 110 * std::cos(fx * 3 + fy * 9)) + n, 255));
        }
    }
    return photo;
}

struct Box {
    double BW, BH;
    QSize image;  // Image1's size in pixels as FitPicture finds it
    bool stretch;
};
const Box kMain{5055, 3495, {337, 233}, true};
const Box kFullView{15250, 8500, {841, 561}, false};

QString dir;

void fit(benchmark::State& state, const char* file, const Box* box, bool inWorkers) {
    worker_pool::setInProcess(!inWorkers);
    const QString path = dir + "/" + file;
    QWidget window;
    auto* P = new PictureBox(&window);
    auto* I = new ImageControl(&window);
    for (auto _ : state) {
        I->resize(box->image);
        I->setStretch(box->stretch);
        FitPicture(path, *P, *I, box->BW, box->BH);
        if (I->picture().pixels.isNull()) state.SkipWithError("no picture");
    }
}

// posix_spawn of one worker, as the window process pays it at start (two of them).
void startWorker(benchmark::State& state) {
    for (auto _ : state) {
        auto worker = std::make_unique<WorkerClient>();
        worker->start();
        state.PauseTiming();
        worker.reset();  // killed and collected
        state.ResumeTiming();
    }
}

// From starting a worker to its first answer: it loads its libraries and plugins, locks itself
// down, and reads a small picture's header.
void firstAnswer(benchmark::State& state) {
    const int fd = ::open(QString(dir + "/640x480.jpg").toLocal8Bit().constData(), O_RDONLY);
    for (auto _ : state) {
        auto worker = std::make_unique<WorkerClient>();
        worker->start();
        worker->open(fd);
        state.PauseTiming();
        worker.reset();
        state.ResumeTiming();
    }
    ::close(fd);
}

// Collects the median real time per case for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medianMs;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medianMs[run.run_name.function_name] =
                    run.GetAdjustedRealTime() *
                    (run.time_unit == benchmark::kMillisecond ? 1 : 1e-3);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    dir = temporary.path();
    for (auto [file, size] :
         {std::pair("24mp.jpg", QSize(6000, 4000)), std::pair("640x480.jpg", QSize(640, 480))}) {
        QImageWriter writer(dir + "/" + file, "jpg");
        writer.setQuality(90);
        writer.write(makePhoto(size));
    }
    worker_pool::start();

    struct Pair {
        const char* name;
        const char* file;
        const Box* box;
    };
    const Pair pairs[] = {{"24MP/main", "24mp.jpg", &kMain},
                          {"24MP/fullview", "24mp.jpg", &kFullView},
                          {"640x480/fullview", "640x480.jpg", &kFullView}};
    for (const Pair& p : pairs)
        for (bool inWorkers : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("fit/") + p.name + (inWorkers ? "/workers" : "/in-process")).c_str(),
                fit, p.file, p.box, inWorkers)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("start/one-worker", startWorker)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("start/first-answer", firstAnswer)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\n%-22s %14s %14s %10s %10s %s\n", "fit (median ms)", "in-process", "workers",
                "extra ms", "extra %", "target");
    for (const Pair& p : pairs) {
        const std::string base = std::string("fit/") + p.name;
        if (!collector.medianMs.count(base + "/in-process") ||
            !collector.medianMs.count(base + "/workers"))
            continue;
        const double local = collector.medianMs[base + "/in-process"];
        const double workers = collector.medianMs[base + "/workers"];
        const double extra = workers - local;
        const bool met = extra <= std::max(3.0, local * 0.05);
        std::printf("%-22s %14.2f %14.2f %10.2f %9.1f%% %s\n", p.name, local, workers, extra,
                    100 * extra / local, met ? "met" : "MISSED");
    }
    return 0;
}
