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
#include <openjpeg.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "child_runs.h"
#include "pictures/worker/decode_worker.h"
#include "platform/twips.h"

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

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the peer's peak must not start from this program's.
    if (argc == 4 && std::strncmp(argv[1], "--peer=", 7) == 0)
        return bench::peerChild({"opj_decompress", "-i", argv[1] + 7, "-o", argv[3], "-r",
                                 std::to_string(kReduction), "-threads", std::to_string(kThreads)},
                                true);
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--fit="))
            return bench::fitChild(argument.mid(6), {kImage, pixelsToTwips(kImage.width()),
                                                     pixelsToTwips(kImage.height()), false, true});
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
    std::vector<bench::Run> ours, theirs, base;
    for (int i = 0; i < kRuns; ++i) {
        base.push_back(bench::runSelf({"--fit=" + small}));
        ours.push_back(bench::runSelf({"--fit=" + photo}));
        theirs.push_back(bench::runSelf({"--peer=" + photo, "-o", output}));
    }
    QFile::remove(output);
    const bench::Figures q = bench::medians(ours), o = bench::medians(theirs),
                         b = bench::medians(base);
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
