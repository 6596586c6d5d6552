// An illustration-like SVG of 1600 x 1200 (3000 shapes with gradients, strokes, group opacity
// and lines of text) fitted into the full view's box (1017 x 567, so 756 x 567): the picture
// loader through the decoding workers, as the windows show it, and in this process, against
// rsvg-convert drawing it at the same size, run as a child with its PNG in memory-backed
// /dev/shm. After the table, the peak memory of the fit over the program and its workers (in a
// child process of its own, this program run with --peak=FILE) against rsvg-convert's, and what
// the program and its workers take for a tiny PNG, their base.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "child_runs.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "process_peaks.h"

namespace {

using namespace quorvane;

constexpr QSize kBox(1017, 567);
QString folder;

QString drawing() { return folder + "/illustration.svg"; }

void makeDrawing() {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="1200">)"
                     R"(<defs><linearGradient id="a"><stop offset="0" stop-color="#3a7"/>)"
                     R"(<stop offset="1" stop-color="#fd4" stop-opacity=".6"/></linearGradient>)"
                     R"(<radialGradient id="b"><stop offset="0" stop-color="#fff"/>)"
                     R"(<stop offset="1" stop-color="#26c"/></radialGradient></defs>)"
                     R"svg(<rect width="1600" height="1200" fill="url(#b)"/>)svg";
    quint32 seed = 7;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    for (int i = 0; i < 3000; ++i) {
        const int x = next(1600), y = next(1200);
        if (i % 3 == 0)
            svg += QStringLiteral(R"svg(<circle cx="%1" cy="%2" r="%3" fill="url(#a)" )svg"
                                  R"(stroke="#123" stroke-width="1.5"/>)")
                       .arg(x)
                       .arg(y)
                       .arg(4 + next(40))
                       .toUtf8();
        else
            svg += QStringLiteral(R"(<path d="M%1 %2 c %3 %4, %5 %6, %7 %8 z" )"
                                  R"(fill="#%9" fill-opacity=".7" stroke="#000"/>)")
                       .arg(x)
                       .arg(y)
                       .arg(next(80) - 40)
                       .arg(next(80) - 40)
                       .arg(next(120) - 60)
                       .arg(next(120) - 60)
                       .arg(next(100) - 50)
                       .arg(next(100) - 50)
                       .arg(next(0xfff), 3, 16, QLatin1Char('0'))
                       .toUtf8();
    }
    svg += R"(<g opacity=".8" font-family="sans-serif" font-size="48" fill="#222">)";
    for (int line = 0; line < 6; ++line)
        svg += QStringLiteral(R"(<text x="80" y="%1">Zeile %2: Quorvane zeigt Vektorbilder</text>)")
                   .arg(200 + line * 150)
                   .arg(line + 1)
                   .toUtf8();
    svg += "</g></svg>";
    QFile file(drawing());
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        std::fprintf(stderr, "cannot write the drawing\n");
}

QSize fittedSize() { return QSize(1600, 1200).scaled(kBox, Qt::KeepAspectRatio); }

void inWorkers(benchmark::State& state) {
    for (auto _ : state) {
        Picture picture = worker_pool::open(drawing());
        worker_pool::decode(picture, fittedSize());
        if (picture.pixels.size() != fittedSize()) state.SkipWithError("not fitted");
        benchmark::DoNotOptimize(picture.pixels.constBits());
    }
}

void inProcess(benchmark::State& state) {
    for (auto _ : state) {
        Picture picture = picture_loader::open(drawing());
        picture_loader::decode(picture, fittedSize());
        benchmark::DoNotOptimize(picture.pixels.constBits());
    }
}

QStringList rsvgArguments(const QString& output) {
    return {"-w",     QString::number(fittedSize().width()),
            "-h",     QString::number(fittedSize().height()),
            "-o",     output,
            drawing()};
}

QString peerOutput() {
    return QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/quorvane-bench-svg.png")
                                     : folder + "/rsvg.png";
}

void rsvgConvert(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("rsvg-convert", rsvgArguments(peerOutput()));
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("rsvg-convert failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QFile::remove(peerOutput());
}

// In the child: the fit through the workers; prints the peak over program and workers in KiB.
int peakChild(const QString& path) {
    worker_pool::start();
    bench::waitForWorkersStarted();
    bench::waitForWorkers();
    bench::ProcessPeaks peaks;
    Picture picture = worker_pool::open(path);
    worker_pool::decode(picture, picture.size.scaled(kBox, Qt::KeepAspectRatio));
    peaks.stop();
    std::printf("peak_kib %ld\n", peaks.programKiB() + peaks.workersKiB());
    return picture.pixels.isNull() ? 1 : 0;
}

long programPeakKiB(const QString& path) {
    const QByteArray out = bench::selfOutput({"--peak=" + path}, 600000).trimmed();
    return out.startsWith("peak_kib ") ? out.mid(9).toLong() : -1;
}

// rsvg-convert's peak, from the kernel's account of the child.
long peerPeakKiB() {
    const QString width = QString::number(fittedSize().width());
    const QString height = QString::number(fittedSize().height());
    const bench::CommandRun run =
        bench::runCommand({"rsvg-convert", "-w", width.toStdString(), "-h", height.toStdString(),
                           "-o", QFile::encodeName(peerOutput()).toStdString(),
                           QFile::encodeName(drawing()).toStdString()});
    if (!run.ok) return -1;
    QFile::remove(peerOutput());
    return run.peakKiB;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--peak=", 7) == 0) {
            folder = QFileInfo(QString::fromLocal8Bit(argv[i] + 7)).path();
            return peakChild(QString::fromLocal8Bit(argv[i] + 7));
        }
    QTemporaryDir temporary;
    folder = temporary.path();
    makeDrawing();
    // The peaks first, before this process has grown.
    const long peer = peerPeakKiB();
    const long program = programPeakKiB(drawing());
    // What the program and its workers take for any picture: a 16 x 16 PNG.
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    tiny.save(folder + "/tiny.png");
    const long base = programPeakKiB(folder + "/tiny.png");
    worker_pool::start();

    benchmark::RegisterBenchmark("SVG 1600x1200/quorvane fit 756x567, workers", inWorkers)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SVG 1600x1200/quorvane fit 756x567, in process", inProcess)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SVG 1600x1200/rsvg-convert 756x567", rsvgConvert)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "peak memory: quorvane (program and workers) %.1f MB, of which %.1f MB for any "
        "picture (a 16 x 16 PNG); rsvg-convert %.1f MB; ratio %.2f, above the base %.2f\n",
        program / 1024.0, base / 1024.0, peer / 1024.0, peer > 0 ? double(program) / peer : 0.0,
        peer > 0 ? double(program - base) / peer : 0.0);
    return 0;
}
