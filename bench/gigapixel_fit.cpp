// A 32768 x 32768 JPEG and PNG (1 gigapixel) fitted into the main window's box (337 x 233), as
// the main window shows a picture through its decoding workers, beside `vipsthumbnail --size
// 337x233` on the same file in the same run: the time and the peak memory of each.
//
// Every run is a child process of its own: ours is this program with --fit=FILE, which starts
// its workers, waits until they are up and times FitPicture; its peak is this program's and its
// workers' VmHWM together (process_peaks.h). vipsthumbnail's is timed by this program started
// with --peer=FILE, a small process that forks it, waits for it and reads its peak from
// wait4(); its time includes its own start (some 30 ms) and writing the small PNG. The 640 x 480
// JPEG fitted the same way shows what the program takes for any picture. Medians of kRuns runs,
// ours and the peer's taking turns. vipsthumbnail is a peer for measuring only: when it is not
// installed, the table goes on without it.
//
// The pictures are written at start, streamed, in a temporary folder or in --dir=FOLDER, kept
// there for the next run (they take minutes to make).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "process_peaks.h"
#include "streamed_pictures.h"
#include "viewer/view/fit_picture.h"

using namespace quorvane;

namespace {

constexpr int kRuns = 3;
constexpr double kBoxWidth = 5055, kBoxHeight = 3495;  // the main window's box, twips
constexpr QSize kImage(337, 233);                      // its Image1, as after an earlier picture

// In the child: fits the picture as the main window does and prints the figures.
int fitChild(const QString& path) {
    worker_pool::start();
    const auto up = [] {
        const std::vector<pid_t> pids = worker_pool::workerPids();
        return std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return pid > 0; });
    };
    for (int i = 0; i < 500 && !up(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bench::ProcessPeaks peaks;
    QWidget window;
    PictureBox box(&window);
    box.hide();
    ImageControl image(&window);
    image.resize(kImage);
    image.setStretch(true);
    QElapsedTimer clock;
    clock.start();
    bool shown = true;
    try {
        FitPicture(path, box, image, kBoxWidth, kBoxHeight);
    } catch (const VbError&) {
        shown = false;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    peaks.stop();
    std::printf("result %d %.1f %ld\n", shown ? 1 : 0, ms, peaks.programKiB() + peaks.workersKiB());
    return 0;
}

// In a small child started before anything else: runs vipsthumbnail and prints its figures.
int peerChild(const char* path, const char* output) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();  // not vfork: exec keeps the peak of the memory it replaces
    if (pid == 0) {
        execlp("vipsthumbnail", "vipsthumbnail", path, "--size", "337x233", "-o", output,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::printf("result %d %.1f %ld\n", ok ? 1 : 0, ms, usage.ru_maxrss);
    return 0;
}

struct Run {
    bool ok = false;
    double ms = 0;
    double peakMB = 0;
};

Run runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    Run run;
    int ok = 0;
    long kib = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "result %d %lf %ld", &ok, &run.ms,
                    &kib) == 3) {
        run.ok = ok != 0;
        run.peakMB = kib / 1024.0;
    }
    return run;
}

struct Figures {
    bool ok = true;
    double seconds = 0, peakMB = 0;  // medians
};

Figures medians(const std::vector<Run>& runs) {
    Figures f;
    std::vector<double> ms, mb;
    for (const Run& run : runs) {
        f.ok = f.ok && run.ok;
        ms.push_back(run.ms);
        mb.push_back(run.peakMB);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(mb.begin(), mb.end());
    if (!ms.empty()) f.seconds = ms[ms.size() / 2] / 1e3, f.peakMB = mb[mb.size() / 2];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the peer's peak must not start from this program's.
    if (argc == 4 && std::strncmp(argv[1], "--peer=", 7) == 0)
        return peerChild(argv[1] + 7, argv[3]);
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--fit=")) return fitChild(argument.mid(6));
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
    }
    QDir().mkpath(folder);
    const QString small =
        bench::ensurePicture(folder, "small-640x480.jpg", bench::Kind::Jpeg, {640, 480});
    const struct {
        const char* name;
        QString path;
    } pictures[] = {
        {"1 GP JPEG",
         bench::ensurePicture(folder, "gigapixel-32768.jpg", bench::Kind::Jpeg, {32768, 32768})},
        {"1 GP PNG",
         bench::ensurePicture(folder, "gigapixel-32768.png", bench::Kind::Png, {32768, 32768})},
    };
    const bool peer = !QStandardPaths::findExecutable("vipsthumbnail").isEmpty();
    const QString thumbnail = scratch.filePath("thumbnail.png");

    std::printf(
        "Fitted into the main window (337 x 233), medians of %d runs, each a process of "
        "its own;\npeak memory (VmHWM, MB) of the program and its workers together\n",
        kRuns);
    if (!peer) std::printf("vipsthumbnail not installed: measured without it\n");
    std::vector<Run> baseRuns;
    baseRuns.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) baseRuns.push_back(runChild({"--fit=" + small}));
    const Figures base = medians(baseRuns);
    std::printf("\n%-10s %9s %9s %10s | %13s %9s | %10s %11s\n", "", "time s", "peak MB",
                "above 640", "vipsthumbnail", "peak MB", "time ratio", "peak ratio");
    std::printf("%-10s %9.3f %9.1f %10s |\n", "640x480", base.seconds, base.peakMB, "");
    for (const auto& picture : pictures) {
        if (picture.path.isEmpty()) {
            std::printf("%-10s not made\n", picture.name);
            continue;
        }
        std::vector<Run> ours, theirs;
        ours.reserve(kRuns);
        theirs.reserve(kRuns);
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(runChild({"--fit=" + picture.path}));
            if (peer) theirs.push_back(runChild({"--peer=" + picture.path, "-o", thumbnail}));
        }
        const Figures q = medians(ours);
        std::printf("%-10s", picture.name);
        if (q.ok)
            std::printf(" %9.3f %9.1f %10.1f |", q.seconds, q.peakMB, q.peakMB - base.peakMB);
        else
            std::printf(" %30s |", "FAILED");
        if (!peer) {
            std::printf(" %13s\n", "-");
            continue;
        }
        const Figures v = medians(theirs);
        if (!v.ok) {
            std::printf(" %13s\n", "FAILED");
            continue;
        }
        std::printf(" %13.3f %9.1f |", v.seconds, v.peakMB);
        if (q.ok) std::printf(" %9.2fx %10.2fx", q.seconds / v.seconds, q.peakMB / v.peakMB);
        std::printf("\n");
    }
    return 0;
}
