// Fitting large photos into the main window's box (337 x 233 px) and the full view's box
// (1017 x 567 px): FitPicture, which decodes at the shown size; a full decode followed by
// QImage::scaled; and, as the reference, libjpeg-turbo's TurboJPEG API decoding the same file at
// the same DCT scale and doing nothing more. The photos are made at start in a temporary folder.
//
// Time comes from Google Benchmark (the minimum and median of repetitions). Peak memory comes
// from a child process per case that runs only that case once: this program started again with
// --peak-rss=CASE --dir=FOLDER. A summary with the targets follows the benchmark table.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "support/peak_rss.h"
#include "viewer/view/fit_picture.h"

namespace {

using namespace quorvane;
using quorvane::testing::peakRssKiB;

// A photo-like scene: smooth colour fields with sensor-like noise, which JPEG compresses about
// as it compresses a camera's photo (5 to 6 MB for 24 megapixels at quality 90).
QImage makePhoto(QSize size) {
    QImage field(size / 8, QImage::Format_RGB32);
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x) {
            const double fx = double(x) / field.width(), fy = double(y) / field.height();
            const int r = int(128 + 100 * std::sin(fx * 7 + fy * 3) * std::cos(fy * 5));
            const int g = int(128 + 90 * std::sin(fx * 11 - fy * 4 + 1));
            const int b = int(128 + 110 * std::cos(fx * 3 + fy * 9));
            field.setPixel(x, y, qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255)));
        }
    QImage photo = field.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    quint32 state = 0x9E3779B9;
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int n = int(state & 15) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    return photo;
}

struct Photo {
    const char* file;
    QSize size;
    bool progressive;
};
const Photo kPhotos[] = {
    {"24mp.jpg", {6000, 4000}, false},
    {"24mp-progressive.jpg", {6000, 4000}, true},
    {"96mp.jpg", {12000, 8000}, false},
    {"640x480.jpg", {640, 480}, false},
};

// Makes the photos that are not in dir yet.
void makePhotos(const QString& dir) {
    for (const Photo& photo : kPhotos) {
        if (QFile::exists(dir + "/" + photo.file)) continue;
        QImageWriter writer(dir + "/" + photo.file, "jpg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(photo.progressive);
        writer.write(makePhoto(photo.size));
    }
}

// The two boxes with Image1 as FitPicture finds it: in the main window after an earlier picture
// (stretched, at the box's size), in the full view fresh (unstretched, at its design size).
struct Box {
    const char* key;  // in case names
    double BW, BH;
    QSize image;  // Image1's size in pixels
    bool stretch;
    QSize box;  // Picture1's design size in pixels
};
const Box kMain{"main", 5055, 3495, {337, 233}, true, {25, 57}};
const Box kFullView{"fullview", 15250, 8500, {841, 561}, false, {41, 17}};

enum class Way { Fit, FullDecodeAndScale, TurboJpeg };

struct Case {
    std::string name;
    const char* file;
    const Box* box;
    Way way;
    int denominator = 1;  // TurboJPEG's DCT scale: the one FitPicture's decoder uses
};

std::vector<Case> cases() {
    return {
        {"fit/24MP/main", "24mp.jpg", &kMain, Way::Fit},
        {"turbojpeg/24MP/1:8", "24mp.jpg", &kMain, Way::TurboJpeg, 8},
        {"full-decode+scale/24MP/main", "24mp.jpg", &kMain, Way::FullDecodeAndScale},
        {"fit/24MP/fullview", "24mp.jpg", &kFullView, Way::Fit},
        {"turbojpeg/24MP/1:4", "24mp.jpg", &kFullView, Way::TurboJpeg, 4},
        {"full-decode+scale/24MP/fullview", "24mp.jpg", &kFullView, Way::FullDecodeAndScale},
        {"fit/96MP/fullview", "96mp.jpg", &kFullView, Way::Fit},
        {"turbojpeg/96MP/1:8", "96mp.jpg", &kFullView, Way::TurboJpeg, 8},
        {"full-decode+scale/96MP/fullview", "96mp.jpg", &kFullView, Way::FullDecodeAndScale},
        {"fit/24MP-progressive/main", "24mp-progressive.jpg", &kMain, Way::Fit},
        {"turbojpeg/24MP-progressive/1:8", "24mp-progressive.jpg", &kMain, Way::TurboJpeg, 8},
        {"full-decode+scale/24MP-progressive/main", "24mp-progressive.jpg", &kMain,
         Way::FullDecodeAndScale},
        {"fit/24MP-progressive/fullview", "24mp-progressive.jpg", &kFullView, Way::Fit},
        {"turbojpeg/24MP-progressive/1:4", "24mp-progressive.jpg", &kFullView, Way::TurboJpeg, 4},
        {"fit/640x480/fullview", "640x480.jpg", &kFullView, Way::Fit},
    };
}

// A window's Picture1 and Image1.
struct Controls {
    explicit Controls(const Box& box) : window(std::make_unique<QWidget>()) {
        P = new PictureBox(window.get());
        P->resize(box.box);
        P->hide();
        I = new ImageControl(window.get());
        I->resize(box.image);
        I->setStretch(box.stretch);
    }
    std::unique_ptr<QWidget> window;
    PictureBox* P;
    ImageControl* I;
};

// The size FitPicture shows a picture at in a box.
QSize shownSize(const QString& path, const Box& box) {
    Controls controls(box);
    FitPicture(path, *controls.P, *controls.I, box.BW, box.BH);
    return controls.I->size();
}

qint64 bytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// One run of a case; returns false on failure.
class Runner {
public:
    Runner(const Case& c, const QString& dir) : c_(c), path_(dir + "/" + c.file) {
        if (c.way == Way::FullDecodeAndScale) shown_ = shownSize(path_, *c.box);
        if (c.way == Way::Fit) controls_ = std::make_unique<Controls>(*c.box);
    }

    bool run() {
        switch (c_.way) {
            case Way::Fit:
                FitPicture(path_, *controls_->P, *controls_->I, c_.box->BW, c_.box->BH);
                return !controls_->I->picture().pixels.isNull();
            case Way::FullDecodeAndScale: {
                QImageReader reader(path_);
                reader.setAutoTransform(true);
                QImage whole = reader.read();
                return !whole.scaled(shown_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .isNull();
            }
            case Way::TurboJpeg:
                return turboJpeg();
        }
        return false;
    }

    QString path() const { return path_; }

private:
    // Reads the file and decodes it at 1/denominator into BGRX, as Qt's RGB32 is laid out. The
    // buffers stay from run to run, so that fresh pages for a 21 MB file are not counted.
    bool turboJpeg() {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) return false;
        jpeg_.resize(file.size());
        if (file.read(jpeg_.data(), jpeg_.size()) != jpeg_.size()) return false;
        auto* data = reinterpret_cast<const unsigned char*>(jpeg_.constData());
        tjhandle handle = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        bool ok = tjDecompressHeader3(handle, data, jpeg_.size(), &width, &height, &subsampling,
                                      &colourspace) == 0;
        const int d = c_.denominator;
        const int scaledWidth = (width + d - 1) / d, scaledHeight = (height + d - 1) / d;
        pixels_.resize(size_t(scaledWidth) * scaledHeight * 4);
        ok = ok && tjDecompress2(handle, data, jpeg_.size(), pixels_.data(), scaledWidth, 0,
                                 scaledHeight, TJPF_BGRX, 0) == 0;
        tjDestroy(handle);
        return ok;
    }

    Case c_;
    QString path_;
    QSize shown_;
    std::unique_ptr<Controls> controls_;
    QByteArray jpeg_;
    std::vector<unsigned char> pixels_;
};

// Collects the minimum and median times of every case while printing the usual table.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate) {
                auto& times = byCase[run.run_name.function_name];
                times["cpu " + run.aggregate_name] = run.GetAdjustedCPUTime();
                times["real " + run.aggregate_name] = run.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> byCase;  // ms
};

long measurePeakRss(const std::string& name, const QString& dir) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString("--peak-rss=" + name), "--dir=" + dir});
    child.waitForFinished(600000);
    const QByteArray out = child.readAllStandardOutput().trimmed();
    return out.startsWith("peak_rss_kib ") ? out.mid(13).toLong() : -1;
}

void summarise(Collector& collector, const QString& dir) {
    std::map<std::string, long> rss;
    for (const Case& c : cases())
        if (collector.byCase.count(c.name)) rss[c.name] = measurePeakRss(c.name, dir);
    auto time = [&](const std::string& name, const char* statistic) {
        return collector.byCase[name][statistic];
    };
    // Ratios compare CPU times: decoding runs on one thread, and on a shared machine the wall
    // clock also counts the time other processes had the core.
    auto ratio = [&](const std::string& a, const std::string& b) {
        return time(b, "cpu min") > 0 ? time(a, "cpu min") / time(b, "cpu min") : 0.0;
    };
    auto turboFor = [](const Case& c) {
        for (const Case& t : cases())
            if (t.way == Way::TurboJpeg && t.file == std::string(c.file) && t.box == c.box)
                return t.name;
        return std::string();
    };

    std::printf("\n%-40s %11s %12s %13s %12s\n", "case", "cpu min ms", "real min ms",
                "vs TurboJPEG", "peak RSS MB");
    for (const Case& c : cases()) {
        if (!collector.byCase.count(c.name)) continue;  // filtered out
        const std::string turbo = c.way == Way::TurboJpeg ? std::string() : turboFor(c);
        const std::string vsTurbo =
            turbo.empty() ? "" : QByteArray::number(ratio(c.name, turbo), 'f', 2).toStdString();
        std::printf("%-40s %11.1f %12.1f %13s %12.1f\n", c.name.c_str(), time(c.name, "cpu min"),
                    time(c.name, "real min"), vsTurbo.c_str(), rss[c.name] / 1024.0);
    }

    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    auto ran = [&](const std::string& name) { return collector.byCase.count(name) > 0; };
    std::printf("\nTargets (ratios of minimum CPU times):\n");
    for (const Case& c : cases()) {
        const std::string turbo = turboFor(c);
        if (c.way != Way::Fit || !ran(c.name) || !ran(turbo)) continue;
        const double vsTurbo = ratio(c.name, turbo);
        if (c.file == std::string("96mp.jpg")) {
            std::printf("  %-32s %.2f x TurboJPEG (no target)\n", c.name.c_str(), vsTurbo);
            continue;
        }
        const bool progressive = c.file == std::string("24mp-progressive.jpg");
        const double limit = progressive ? 1.2 : 1.3;
        std::printf("  %-32s %.2f x TurboJPEG (<= %.1f: %s)", c.name.c_str(), vsTurbo, limit,
                    verdict(vsTurbo <= limit));
        const std::string full = "full-decode+scale/24MP/" + std::string(c.box->key);
        if (!progressive && ran(full)) {
            const double speedup = ratio(full, c.name);
            std::printf(", %.1f x faster than full decode + scale (>= 3: %s)", speedup,
                        verdict(speedup >= 3));
        }
        std::printf("\n");
    }
    if (ran("fit/96MP/fullview") && ran("fit/640x480/fullview")) {
        const double above = (rss["fit/96MP/fullview"] - rss["fit/640x480/fullview"]) / 1024.0;
        std::printf("  %-32s peak RSS %.1f MB above a 640 x 480 picture (<= 16: %s)\n",
                    "fit/96MP/fullview", above, verdict(above <= 16));
    }
}

int runPeakRssChild(const std::string& name, const QString& dir) {
    for (const Case& c : cases())
        if (c.name == name) {
            Runner runner(c, dir);
            if (!runner.run()) return 1;
            std::printf("peak_rss_kib %ld\n", peakRssKiB());
            return 0;
        }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = quorvane::decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::string peakRssCase;
    QString dirArgument;
    for (const QString& arg : app.arguments()) {
        if (arg.startsWith("--peak-rss=")) peakRssCase = arg.mid(11).toStdString();
        if (arg.startsWith("--dir=")) dirArgument = arg.mid(6);
    }
    QImageReader::setAllocationLimit(0);  // the full decodes for comparison need 384 MB
    // The decoders against TurboJPEG in this process's CPU time: decoded here, not in the
    // workers (bench_decoding_sandbox compares the two).
    quorvane::worker_pool::setInProcess(true);
    if (!peakRssCase.empty()) return runPeakRssChild(peakRssCase, dirArgument);

    // --dir=FOLDER keeps the photos there for the next run.
    QTemporaryDir temporary;
    const QString dir = dirArgument.isEmpty() ? temporary.path() : dirArgument;
    std::fprintf(stderr, "making the photos in %s ...\n", qPrintable(dir));
    makePhotos(dir);
    for (const Photo& photo : kPhotos)
        std::fprintf(stderr, "  %s: %d x %d, %.1f MB\n", photo.file, photo.size.width(),
                     photo.size.height(), QFile(dir + "/" + photo.file).size() / 1e6);

    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(
            c.name.c_str(),
            [c, dir](benchmark::State& state) {
                Runner runner(c, dir);
                const qint64 fileSize = QFile(runner.path()).size();
                const qint64 before = bytesRead();
                for (auto _ : state)
                    if (!runner.run()) state.SkipWithError("failed");
                // How often the file was read per run: once is 1.
                state.counters["file_reads"] = benchmark::Counter(
                    double(bytesRead() - before) / fileSize / double(state.iterations()));
            })
            ->Unit(benchmark::kMillisecond)
            // FitPicture decodes on a thread of its own: the process's CPU time, not the
            // waiting thread's.
            ->MeasureProcessCPUTime()
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", [](const std::vector<double>& v) {
                return *std::min_element(v.begin(), v.end());
            });
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    summarise(collector, dir);
    return 0;
}
