// A 12-megapixel OpenEXR (scanline half ZIP, and tiled half with mipmap levels) and QOI photo
// fitted into the main window's box (337 x 233), as the main window shows a picture through its
// decoding workers, beside a peer on the same file in the same run: the time and the peak
// memory of each.
//
// OpenEXR's peer is `vipsthumbnail --size 337x233`. QOI's are two: qoiconv, the reference
// tool, turning the file into a PNG (a whole process whose time includes the PNG's encoding,
// which our fit does not have), and the reference qoi_decode() alone on the file read into
// memory, in a process of its own (what decoding the whole picture costs, without any
// scaling, program start or encoding). Every run is a child process; ours is this program with
// --fit=FILE, which starts its workers, waits until they are up and times FitPicture; its peak
// is this program's and its workers' VmHWM together (process_peaks.h). The tools are timed by
// this program started with --peer, a small process that forks them, waits and reads their
// peak from wait4(); their time includes their own start. Medians of kRuns runs, ours and the
// peers' taking turns. The peers are for measuring only: one not installed is left out.
//
// The pictures are written at start in a temporary folder or in --dir=FOLDER.
#include <qoi.h>  // qoi_decode() of the QOI backend, which defines it

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "child_runs.h"
#include "pictures/worker/decode_worker.h"
#include "process_peaks.h"
#include "support/exr_pictures.h"
#include "support/test_pictures.h"

using namespace quorvane;

namespace {

constexpr int kRuns = 5;
constexpr double kBoxWidth = 5055, kBoxHeight = 3495;  // the main window's box, twips
constexpr QSize kImage(337, 233);                      // its Image1, as after an earlier picture
constexpr QSize kPhoto(4000, 3000);

// The test scene with sensor-like grain.
QImage photoLike(QSize size) {
    QImage image = testing::makeTestImage(size).convertToFormat(QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 28) - 8;
            const auto c = [&](int v) { return std::clamp(v + d, 0, 255); };
            p[x] = qRgb(c(qRed(p[x])), c(qGreen(p[x])), c(qBlue(p[x])));
        }
    }
    return image;
}

float light(int level) {
    const double v = level / 255.0;
    return float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

bool makePictures(const QString& folder) {
    const QString png = folder + "/photo.png";
    if (QFile::exists(folder + "/photo.qoi") && QFile::exists(folder + "/photo-mip.exr"))
        return true;
    const QImage photo = photoLike(kPhoto);
    if (!photo.save(png, "png", 90)) return false;
    if (QProcess::execute("qoiconv", {png, folder + "/photo.qoi"}) != 0) return false;
    const auto pixels = [&](int x, int y, int lx, int ly) {
        const QRgb p = photo.pixel(std::min(x << lx, kPhoto.width() - 1),
                                   std::min(y << ly, kPhoto.height() - 1));
        return std::array<float, 4>{light(qRed(p)), light(qGreen(p)), light(qBlue(p)), 1};
    };
    testing::ExrLayout scanline;
    testing::ExrLayout mipmap;
    mipmap.levels = testing::ExrLayout::Levels::Mipmap;
    mipmap.tile = 64;
    return testing::writeBytes(folder + "/photo.exr",
                               testing::exrBytes(kPhoto, scanline, pixels)) &&
           testing::writeBytes(folder + "/photo-mip.exr",
                               testing::exrBytes(kPhoto, mipmap, pixels));
}

// In a small child started before anything else: the reference decoder on the whole file.
int qoiDecodeChild(const char* path) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    FILE* file = std::fopen(path, "rb");
    if (!file) return 1;
    std::vector<char> bytes;
    char block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    qoi_desc desc{};
    void* pixels = qoi_decode(bytes.data(), int(bytes.size()), &desc, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    // VmHWM, which starts anew with the program; getrusage() would keep the parent's peak.
    bench::printResult(pixels != nullptr, ms, bench::peakKiBOf("self"));
    std::free(pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the peers' peaks must not start from this program's.
    if (argc >= 3 && std::strcmp(argv[1], "--peer") == 0)
        return bench::peerChild(std::vector<std::string>(argv + 2, argv + argc));
    if (argc == 3 && std::strcmp(argv[1], "--qoi-decode") == 0) return qoiDecodeChild(argv[2]);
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
    if (!makePictures(folder)) {
        std::printf("the pictures could not be made\n");
        return 1;
    }
    const QString out = QDir("/dev/shm").exists() ? "/dev/shm/quorvane-bench-exr-qoi.png"
                                                  : scratch.filePath("peer.png");
    const bool vips = !QStandardPaths::findExecutable("vipsthumbnail").isEmpty();
    const bool qoiconv = !QStandardPaths::findExecutable("qoiconv").isEmpty();
    const struct {
        const char* name;
        QString file;
        const char* peer;
        QStringList peerArguments;
        bool peerThere;
    } cases[] = {
        {"EXR scanline",
         folder + "/photo.exr",
         "vipsthumbnail",
         {"--peer", "vipsthumbnail", folder + "/photo.exr", "--size", "337x233", "-o", out},
         vips},
        {"EXR mipmap",
         folder + "/photo-mip.exr",
         "vipsthumbnail",
         {"--peer", "vipsthumbnail", folder + "/photo-mip.exr", "--size", "337x233", "-o", out},
         vips},
        {"QOI",
         folder + "/photo.qoi",
         "qoiconv to PNG",
         {"--peer", "qoiconv", folder + "/photo.qoi", out},
         qoiconv},
        {"QOI", folder + "/photo.qoi", "qoi_decode", {"--qoi-decode", folder + "/photo.qoi"}, true},
    };

    std::printf(
        "A 4000 x 3000 photo fitted into the main window (337 x 233), medians of %d runs, each a "
        "process of its own;\npeak memory (VmHWM, MB) of the program and its workers together\n",
        kRuns);
    std::printf("\n%-13s %8s %8s | %-15s %8s %8s | %10s %10s\n", "", "time s", "peak MB", "peer",
                "time s", "peak MB", "time ratio", "peak ratio");
    for (const auto& c : cases) {
        std::vector<bench::Run> ours, theirs;
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(bench::runSelf({"--fit=" + c.file}));
            if (c.peerThere) theirs.push_back(bench::runSelf(c.peerArguments));
        }
        const bench::Figures q = bench::medians(ours);
        std::printf("%-13s", c.name);
        if (q.ok)
            std::printf(" %8.3f %8.1f |", q.seconds, q.peakMB);
        else
            std::printf(" %17s |", "FAILED");
        const bench::Figures p = bench::medians(theirs);
        if (!c.peerThere || !p.ok) {
            std::printf(" %-15s %17s\n", c.peer, c.peerThere ? "FAILED" : "not installed");
            continue;
        }
        std::printf(" %-15s %8.3f %8.1f |", c.peer, p.seconds, p.peakMB);
        if (q.ok) std::printf(" %9.2fx %9.2fx", q.seconds / p.seconds, q.peakMB / p.peakMB);
        std::printf("\n");
    }
    QFile::remove(out);
    return 0;
}
