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
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

#include "child_runs.h"
#include "pictures/worker/decode_worker.h"
#include "streamed_pictures.h"

using namespace quorvane;

namespace {

constexpr int kRuns = 3;
constexpr double kBoxWidth = 5055, kBoxHeight = 3495;  // the main window's box, twips
constexpr QSize kImage(337, 233);                      // its Image1, as after an earlier picture

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the peer's peak must not start from this program's.
    if (argc == 4 && std::strncmp(argv[1], "--peer=", 7) == 0)
        return bench::peerChild({"vipsthumbnail", argv[1] + 7, "--size", "337x233", "-o", argv[3]});
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--fit="))
            return bench::fitChild(argument.mid(6), {kImage, kBoxWidth, kBoxHeight, true});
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
    std::vector<bench::Run> baseRuns;
    baseRuns.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) baseRuns.push_back(bench::runSelf({"--fit=" + small}));
    const bench::Figures base = bench::medians(baseRuns);
    std::printf("\n%-10s %9s %9s %10s | %13s %9s | %10s %11s\n", "", "time s", "peak MB",
                "above 640", "vipsthumbnail", "peak MB", "time ratio", "peak ratio");
    std::printf("%-10s %9.3f %9.1f %10s |\n", "640x480", base.seconds, base.peakMB, "");
    for (const auto& picture : pictures) {
        if (picture.path.isEmpty()) {
            std::printf("%-10s not made\n", picture.name);
            continue;
        }
        std::vector<bench::Run> ours, theirs;
        ours.reserve(kRuns);
        theirs.reserve(kRuns);
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(bench::runSelf({"--fit=" + picture.path}));
            if (peer) theirs.push_back(bench::runSelf({"--peer=" + picture.path, "-o", thumbnail}));
        }
        const bench::Figures q = bench::medians(ours);
        std::printf("%-10s", picture.name);
        if (q.ok)
            std::printf(" %9.3f %9.1f %10.1f |", q.seconds, q.peakMB, q.peakMB - base.peakMB);
        else
            std::printf(" %30s |", "FAILED");
        if (!peer) {
            std::printf(" %13s\n", "-");
            continue;
        }
        const bench::Figures v = bench::medians(theirs);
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
