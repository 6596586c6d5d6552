// Peak memory while panning across large pictures at 100 % in the full view (841 x 561), over
// this program and its decoding workers together, against the program showing a 640 x 480 JPEG
// fitted there. Target: at most 56 MB above it, in every case.
//
// The picture opens fitted, zooms to 100 % and is dragged from view to view, each view waited
// for until it is sharp. A 24-megapixel JPEG, a 54-megapixel PNG and a 16000 x 16000 TIFF in
// tiles of 256 x 256 are panned across wholly, row by row of views. A 32768 x 32768 JPEG and PNG
// (1 gigapixel) would take thousands of views: they are sampled, along the four edges from
// corner to corner and then along the diagonal from the top-left to the bottom-right corner,
// kSampledPerSide views a side, each far from the one before, so every view decodes afresh.
//
// Each case runs in a child process of its own (this program with --case=N), so that peaks do
// not mix; the figures are VmHWM, see process_peaks.h. The pictures are written at start,
// streamed, in a temporary folder or in --dir=FOLDER, kept there for the next run (the
// gigapixel ones take minutes). --only=TEXT runs only the cases whose names hold TEXT.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "child_runs.h"
#include "full_view.h"
#include "generated_photos.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "process_peaks.h"
#include "streamed_pictures.h"

using namespace quorvane;

namespace {

constexpr double kLimitMB = 56;
constexpr int kSampledPerSide = 4;

enum class Path { Fitted, Whole, Sampled };

struct Case {
    const char* name;
    const char* file;
    bench::Kind kind;
    QSize size;
    Path path;
};

const Case kCases[] = {
    {"640x480 JPEG, fitted", "small-640x480.jpg", bench::Kind::Jpeg, {640, 480}, Path::Fitted},
    {"24 MP JPEG, whole", "photo-24mp.jpg", bench::Kind::Jpeg, {6000, 4000}, Path::Whole},
    {"54 MP PNG, whole", "photo-54mp.png", bench::Kind::Png, {9000, 6000}, Path::Whole},
    {"16000x16000 TIFF, whole",
     "tiled-16000.tif",
     bench::Kind::TiledTiff,
     {16000, 16000},
     Path::Whole},
    {"1 GP JPEG, sampled", "gigapixel-32768.jpg", bench::Kind::Jpeg, {32768, 32768}, Path::Sampled},
    {"1 GP PNG, sampled", "gigapixel-32768.png", bench::Kind::Png, {32768, 32768}, Path::Sampled},
};

// The top-left corners of views of `view` covering the whole picture, row by row, each row the
// other way than the one before, as a person pans across it.
std::vector<QPoint> wholePath(QSize picture, QSize view) {
    auto starts = [](int length, int step) {
        std::vector<int> at;
        for (int p = 0; p + step < length; p += step) at.push_back(p);
        at.push_back(std::max(0, length - step));
        return at;
    };
    const std::vector<int> xs = starts(picture.width(), view.width());
    std::vector<QPoint> path;
    int row = 0;
    for (int y : starts(picture.height(), view.height())) {
        for (size_t i = 0; i < xs.size(); ++i)
            path.emplace_back(xs[row % 2 == 0 ? i : xs.size() - 1 - i], y);
        ++row;
    }
    return path;
}

// Around the four edges and then across the diagonal, `perSide` views along each.
std::vector<QPoint> sampledPath(QSize picture, QSize view, int perSide) {
    const QPointF last(picture.width() - view.width(), picture.height() - view.height());
    const QPointF corners[] = {{0, 0}, {last.x(), 0}, last, {0, last.y()}, {0, 0}, last};
    std::vector<QPoint> path{QPoint(0, 0)};
    for (size_t side = 0; side + 1 < std::size(corners); ++side)
        for (int i = 1; i <= perSide; ++i)
            path.push_back(
                (corners[side] + (corners[side + 1] - corners[side]) * i / perSide).toPoint());
    return path;
}

// In the child: shows the picture, pans as the case says, prints the figures.
int runCase(const Case& c, const QString& path) {
    worker_pool::start();
    bench::ProcessPeaks peaks;
    QElapsedTimer clock;
    clock.start();
    int views = 0;
    bool sharp = true;
    double tileMB = 0;
    try {
        bench::FullView view(path);
        ZoomImage& image = view.image();
        if (c.path == Path::Fitted) {
            // The workers start one after the other off the GUI thread: the figures wait for
            // all of them, their peaks steady, so that the baseline holds every worker.
            bench::waitForWorkers();
        } else {
            image.actualSize();
            const QSize seen = image.viewport().visiblePart().size().toSize();
            const QSize picture = image.viewport().pictureSize();
            const std::vector<QPoint> steps = c.path == Path::Whole
                                                  ? wholePath(picture, seen)
                                                  : sampledPath(picture, seen, kSampledPerSide);
            for (QPoint at : steps) {
                QElapsedTimer step;
                step.start();
                view.dragTo(at);
                if (view.untilSharp(step) < 0) {
                    sharp = false;
                    break;
                }
                ++views;
            }
        }
        tileMB = image.tiles().bytes() / 1048576.0;
    } catch (const VbError&) {
        sharp = false;
    }
    peaks.stop();
    std::printf("result %d %.1f %d %ld %ld %.1f\n", views, clock.elapsed() / 1e3, sharp ? 1 : 0,
                peaks.programKiB(), peaks.workersKiB(), tileMB);
    return 0;
}

struct Result {
    bool ran = false;
    int views = 0;
    double seconds = 0;
    bool sharp = false;
    double programMB = 0, workersMB = 0, tileMB = 0;
    double together() const { return programMB + workersMB; }
};

Result measure(int index, const QString& folder) {
    const QByteArray out =
        bench::selfOutput({QStringLiteral("--case=%1").arg(index), "--dir=" + folder});
    Result r;
    for (const QByteArray& line : out.split('\n')) {
        long program = 0, workers = 0;
        int sharp = 0;
        if (std::sscanf(line.constData(), "result %d %lf %d %ld %ld %lf", &r.views, &r.seconds,
                        &sharp, &program, &workers, &r.tileMB) == 6) {
            r.ran = true;
            r.sharp = sharp != 0;
            r.programMB = program / 1024.0;
            r.workersMB = workers / 1024.0;
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString folder = scratch.path(), only;
    int caseIndex = -1;
    for (const QString& argument : app.arguments()) {
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
        if (argument.startsWith("--only=")) only = argument.mid(7);
        if (argument.startsWith("--case=")) caseIndex = argument.mid(7).toInt();
    }
    if (caseIndex >= 0 && caseIndex < int(std::size(kCases)))
        return runCase(kCases[caseIndex], QDir(folder).filePath(kCases[caseIndex].file));

    QDir().mkpath(folder);
    std::vector<int> chosen{0};  // the 640 x 480 JPEG, always: the others are measured against it
    for (int i = 1; i < int(std::size(kCases)); ++i)
        if (QString(kCases[i].name).contains(only)) chosen.push_back(i);
    for (int i : chosen) {
        const Case& c = kCases[i];
        // The 24-megapixel photo is the one the zoom steps are measured on.
        if (c.size == bench::kPictureSize && !QFile::exists(QDir(folder).filePath(c.file)))
            bench::makePhoto(0).save(QDir(folder).filePath(c.file), "JPG", 90);
        else
            bench::ensurePicture(folder, c.file, c.kind, c.size);
    }

    std::printf(
        "Peak memory panning at 100 %% in a %d x %d view, this program and its workers together\n"
        "(VmHWM, MB); 1 GP pictures sampled: %d views along each edge and the diagonal\n\n",
        bench::kFullView.width(), bench::kFullView.height(), kSampledPerSide);
    std::printf("%-26s %6s %8s %8s %8s %9s %7s %14s\n", "case", "views", "time s", "program",
                "workers", "together", "tiles", "above 640x480");
    double base = -1;
    for (int i : chosen) {
        const Case& c = kCases[i];
        const Result r = measure(i, folder);
        if (!r.ran) {
            std::printf("%-26s failed to run\n", c.name);
            continue;
        }
        if (i == 0 && r.sharp) base = r.together();
        std::printf("%-26s %6d %8.1f %8.1f %8.1f %9.1f %7.1f", c.name, r.views, r.seconds,
                    r.programMB, r.workersMB, r.together(), r.tileMB);
        if (!r.sharp)
            std::printf("  NOT SHARP (a view failed)\n");
        else if (i == 0 || base < 0)
            std::printf("\n");
        else
            std::printf(" %8.1f (<= %.0f: %s)\n", r.together() - base, kLimitMB,
                        r.together() - base <= kLimitMB ? "met" : "MISSED");
    }
    return 0;
}
