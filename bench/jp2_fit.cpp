// A 6000 x 4000 JPEG 2000 photo (made with opj_compress, 7 resolution levels, at 1:10) fitted
// into the full view's box (841 x 561) as the full view shows a picture through its decoding
// workers, beside `opj_decompress -r N` on the same file at the same reduction (the levels the
// fit drops: 2, a 1500 x 1000 picture) and the same number of threads, in the same run: the time
// and the peak memory of each. Target: at most 1.1x opj_decompress's time.
//
// Every run is a child process of its own, as in gigapixel_fit: ours is this program with
// --fit=FILE, which starts its workers, waits until they are up and times FitPicture; its peak
// is this program's and its workers' VmHWM together (process_peaks.h). opj_decompress is timed
// by this program started with --peer=FILE, a small process that forks it, waits for it and
// reads its peak from wait4(); its time includes its own start and writing its PPM to
// memory-backed /dev/shm. Medians of kRuns runs, ours and the peer's taking turns.
//
// The same fit of a 640 x 480 JPEG 2000 shows what the program and its workers take for any
// picture. The photos are written at start in a temporary folder or in --dir=FOLDER, kept there for
// the next run.
#include <fcntl.h>
#include <openjpeg.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
#include "platform/twips.h"
#include "process_peaks.h"
#include "viewer/view/fit_picture.h"

using namespace quorvane;

namespace {

constexpr int kRuns = 5;
constexpr QSize kPhoto(6000, 4000);
constexpr QSize kImage(841, 561);  // the full view's picture area
constexpr int kReduction = 2;      // 1500 x 1000, the smallest level still above the box
// The backend's threads: as many as the processors, at most 4.
const int kThreads = std::clamp(opj_get_num_cpus(), 1, 4);

// A photo-like PPM, written row by row: smooth gradients, edges and sensor-like grain.
bool writePhotoPpm(const QString& path, QSize size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray("P6\n") + QByteArray::number(size.width()) + " " +
               QByteArray::number(size.height()) + "\n255\n");
    QByteArray row(size.width() * 3, '\0');
    quint32 seed = 1;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const bool square = (x / 400 + y / 400) % 5 == 0;
            const int r = x * 255 / size.width(), g = y * 255 / size.height();
            const int b = square ? 230 : (x + y) * 255 / (size.width() + size.height());
            row[3 * x] = char(std::clamp(r + grain, 0, 255));
            row[3 * x + 1] = char(std::clamp(g + grain, 0, 255));
            row[3 * x + 2] = char(std::clamp(b + grain, 0, 255));
        }
        if (file.write(row) != row.size()) return false;
    }
    return true;
}

QString ensurePhoto(const QString& folder, QSize size) {
    const QString name = QStringLiteral("/photo-%1x%2").arg(size.width()).arg(size.height());
    const QString jp2 = folder + name + ".jp2";
    if (QFile::exists(jp2)) return jp2;
    const QString ppm = folder + name + ".ppm";
    if (!writePhotoPpm(ppm, size)) return {};
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.start("opj_compress", {"-i", ppm, "-o", jp2, "-n", "7", "-r", "10"});
    const bool ok = encoder.waitForFinished(-1) && encoder.exitCode() == 0;
    QFile::remove(ppm);
    return ok ? jp2 : QString();
}

// In the child: fits the picture as the full view does and prints the figures.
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
    QElapsedTimer clock;
    clock.start();
    bool shown = true;
    try {
        FitPicture(path, box, image, pixelsToTwips(kImage.width()), pixelsToTwips(kImage.height()));
    } catch (const VbError&) {
        shown = false;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    peaks.stop();
    shown = shown && !image.picture().pixels.isNull();
    std::printf("result %d %.1f %ld\n", shown ? 1 : 0, ms, peaks.programKiB() + peaks.workersKiB());
    return 0;
}

// In a small child started before anything else: runs opj_decompress and prints its figures.
int peerChild(const char* path, const char* output) {
    timespec start{}, end{};
    const std::string reduction = std::to_string(kReduction), threads = std::to_string(kThreads);
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();  // not vfork: exec keeps the peak of the memory it replaces
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execlp("opj_decompress", "opj_decompress", "-i", path, "-o", output, "-r",
               reduction.c_str(), "-threads", threads.c_str(), static_cast<char*>(nullptr));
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
    const QString photo = ensurePhoto(folder, kPhoto);
    const QString small = ensurePhoto(folder, QSize(640, 480));
    if (photo.isEmpty() || small.isEmpty()) {
        std::printf("the photo could not be made (opj_compress)\n");
        return 1;
    }
    const QString output = QDir("/dev/shm").exists()
                               ? QStringLiteral("/dev/shm/quorvane-bench-jp2.ppm")
                               : scratch.filePath("decoded.ppm");
    std::vector<Run> ours, theirs, base;
    for (int i = 0; i < kRuns; ++i) {
        base.push_back(runChild({"--fit=" + small}));
        ours.push_back(runChild({"--fit=" + photo}));
        theirs.push_back(runChild({"--peer=" + photo, "-o", output}));
    }
    QFile::remove(output);
    const Figures q = medians(ours), o = medians(theirs), b = medians(base);
    std::printf(
        "6000 x 4000 JPEG 2000 fitted into the full view (841 x 561), %d threads, medians of %d "
        "runs, each a process of its own;\npeak memory (VmHWM, MB) of the program and its "
        "workers together\n\n",
        kThreads, kRuns);
    std::printf("%-22s %9s %9s\n", "", "time s", "peak MB");
    std::printf("%-22s %9.3f %9.1f%s\n", "Quorvane fit", q.seconds, q.peakMB,
                q.ok ? "" : "  FAILED");
    std::printf("%-22s %9.3f %9.1f%s\n", "Quorvane, 640 x 480", b.seconds, b.peakMB,
                b.ok ? "" : "  FAILED");
    std::printf("%-22s %9.3f %9.1f%s\n", "opj_decompress -r 2", o.seconds, o.peakMB,
                o.ok ? "" : "  FAILED");
    if (q.ok && o.ok)
        std::printf("\ntime ratio %.2fx (target at most %.1fx), peak ratio %.2fx\n",
                    q.seconds / o.seconds, 1.1, q.peakMB / o.peakMB);
    return 0;
}
