// A 24-megapixel camera RAW file (an uncompressed Bayer DNG of 6000 x 4000 with a JPEG preview
// of 1600 x 1067, written at start) through the decoding workers, beside LibRaw's own
// sample tools run as a child: fitted into the full view's box (841 x 561, from the preview)
// and into the main window's box (337 x 233) against extracting the preview (simple_dcraw -e, since
// dcraw_emu of LibRaw 0.20 has no -e; and exiv2 -ep1; the allowance: at most 1.2 times the faster's
// time), and a 1920 x 1080 part at 100 % (developed in full) against developing the whole file at
// half size (dcraw_emu -h) and in full (dcraw_emu). After the table, the peak memory of each: ours
// over the program and its workers, in a child process of its own (this program run with
// --peak=fit|zoom FILE), the tool's from the kernel's account of the child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "process_peaks.h"
#include "support/raw_pictures.h"

extern char** environ;

namespace {

using namespace quorvane;

const QSize kSensor(6000, 4000);
const QSize kPreview(1600, 1067);
const QSize kFullViewBox(841, 561);
const QSize kMainBox(337, 233);
const QRect kPart(2000, 1500, 1920, 1080);

QString dir;
QString dng;

// Smooth colour fields with sensor-like noise.
QRgb photo(int x, int y) {
    const double fx = double(x) / kSensor.width(), fy = double(y) / kSensor.height();
    const quint32 h = quint32(x) * 2654435761u ^ quint32(y) * 40503u;
    const int n = int((h >> 13) & 15) - 8;
    return qRgb(qBound(0, int(128 + 100 * std::sin(fx * 7 + fy * 3)) + n, 255),
                qBound(0, int(128 + 90 * std::sin(fx * 11 - fy * 4)) + n, 255),
                qBound(0, int(128 + 110 * std::cos(fx * 3 + fy * 9)) + n, 255));
}

bool writeRaw() {
    testing::DngOptions options;
    options.size = kSensor;
    options.scene = photo;
    QImage preview(kPreview, QImage::Format_RGB32);
    for (int y = 0; y < kPreview.height(); ++y)
        for (int x = 0; x < kPreview.width(); ++x)
            preview.setPixel(x, y,
                             photo(x * kSensor.width() / kPreview.width(),
                                   y * kSensor.height() / kPreview.height()));
    options.preview = preview;
    return testing::writeDng(dng, options);
}

struct Child {
    double ms = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs a program with its output in the temporary folder; its time and peak memory.
Child runChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Child child;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        child.peakKiB = usage.ru_maxrss;
    }
    child.ms = double(timer.nsecsElapsed()) / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// A peer's command line: "dcraw_emu -h" and the like, the DNG's path added.
std::vector<std::string> peerArguments(const char* command) {
    const QStringList words = QString(command).split(' ');
    std::vector<std::string> arguments;
    for (const QString& word : words) arguments.push_back(word.toStdString());
    if (words.first() == "exiv2") arguments.push_back("-l" + dir.toStdString());
    arguments.push_back(dng.toStdString());
    return arguments;
}

void peer(benchmark::State& state, const char* command) {
    for (auto _ : state)
        if (!runChild(peerArguments(command)).ok) state.SkipWithError("the peer failed");
}

bool fitInto(QSize box) {
    Picture picture = worker_pool::open(dng);
    return worker_pool::decode(picture, picture.size.scaled(box, Qt::KeepAspectRatio)) &&
           !picture.pixels.isNull();
}
bool fit() { return fitInto(kFullViewBox); }
bool fitMain() { return fitInto(kMainBox); }

bool zoom() {
    Picture picture = worker_pool::open(dng);
    return worker_pool::decodeRegion(picture, kPart, kPart.size()) && !picture.pixels.isNull();
}

void ours(benchmark::State& state, bool (*decode)()) {
    for (auto _ : state)
        if (!decode()) state.SkipWithError("the decode failed");
}

// The program's and the workers' peaks of one decode, printed for the parent.
int measurePeak(const QString& which, const QString& file) {
    dng = file;
    worker_pool::start();
    bench::waitForWorkers();
    bench::ProcessPeaks peaks;
    const bool ok = which == "fit" ? fit() : zoom();
    peaks.stop();
    std::printf("%ld %ld\n", peaks.programKiB(), peaks.workersKiB());
    return ok ? 0 : 1;
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                ms[run.benchmark_name().substr(
                    0, run.benchmark_name().find("/", run.benchmark_name().find('/') + 1))] =
                    run.GetAdjustedRealTime();
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]).startsWith("--peak="))
        return measurePeak(QString(argv[1]).mid(7), QString::fromLocal8Bit(argv[2]));

    // The tool writes its output beside the file: a folder in memory.
    QTemporaryDir temporary(QDir("/dev/shm").exists() ? "/dev/shm/quorvane-raw-XXXXXX" : "");
    dir = temporary.path();
    dng = dir + "/photo.dng";
    if (!writeRaw()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dng));
        return 1;
    }
    worker_pool::start();
    bench::waitForWorkers();

    benchmark::RegisterBenchmark("fit/quorvane", ours, &fit)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fitmain/quorvane", ours, &fitMain)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fit/simple_dcraw -e", peer, "simple_dcraw -e")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fit/exiv2 -ep1", peer, "exiv2 -f -ep1")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("zoom100/quorvane", ours, &zoom)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("zoom100/dcraw_emu -h", peer, "dcraw_emu -h")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("zoom100/dcraw_emu", peer, "dcraw_emu")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto ms = [&](const char* name) { return collector.ms[name]; };
    const struct {
        const char* what;
        const char* ours;
        const char* peer;
        const char* allowance;
    } rows[] = {
        {"fit 841x561 / simple_dcraw -e", "fit/quorvane", "fit/simple_dcraw -e", "1.20x"},
        {"fit 841x561 / exiv2 -ep1", "fit/quorvane", "fit/exiv2 -ep1", "1.20x"},
        {"fit 337x225 / simple_dcraw -e", "fitmain/quorvane", "fit/simple_dcraw -e", "1.20x"},
        {"100 % 1920x1080 / dcraw_emu -h", "zoom100/quorvane", "zoom100/dcraw_emu -h", ""},
        {"100 % 1920x1080 / dcraw_emu", "zoom100/quorvane", "zoom100/dcraw_emu", ""},
    };
    std::printf("\n%-32s %10s %10s %8s %s\n", "24 MP DNG (ms)", "quorvane", "peer", "ratio",
                "allowance");
    for (const auto& r : rows)
        std::printf("%-32s %10.1f %10.1f %7.2fx %s\n", r.what, ms(r.ours), ms(r.peer),
                    ms(r.ours) / ms(r.peer), r.allowance);

    std::printf("\n%-6s %9s %9s %9s %10s %s\n", "peak", "program", "workers", "sum", "peer",
                "(MiB)");
    const struct {
        const char* which;
        const char* peer;
    } peaks[] = {{"fit", "simple_dcraw -e"}, {"zoom", "dcraw_emu -h"}, {"zoom", "dcraw_emu"}};
    for (const auto& p : peaks) {
        QProcess self;
        self.start(QCoreApplication::applicationFilePath(), {QString("--peak=") + p.which, dng});
        self.waitForFinished(600000);
        const QList<QByteArray> figures = self.readAllStandardOutput().trimmed().split(' ');
        const double program = figures.value(0).toDouble() / 1024,
                     workers = figures.value(1).toDouble() / 1024;
        const Child tool = runChild(peerArguments(p.peer));
        std::printf("%-6s %9.0f %9.0f %9.0f %10.0f %s\n", p.which, program, workers,
                    program + workers, double(tool.peakKiB) / 1024, p.peer);
    }
    return 0;
}
