// JPEG photos of several sizes fitted into the main window's box (337 x 233) and the full view's
// (841 x 561) by FitPicture, decoding in this process (worker_pool::setInProcess), beside
// gdk-pixbuf's gdk_pixbuf_new_from_file_at_scale at the same size on the same file. Target: at
// most 1.1x gdk-pixbuf's time, with the loader's exact area average kept (gdk-pixbuf scales
// bilinearly after libjpeg's DCT scaling).
//
// FitPicture decodes on a thread of its own while the calling thread waits, so the CPU time is
// the whole process's. A summary of the minimum real and CPU times of kRepetitions repetitions
// and their ratios follows Google Benchmark's table; the verdict is on the CPU time, which other
// processes on a shared machine disturb less. The photos are made at start in a temporary
// folder (--dir=FOLDER keeps them for the next run).
//
// The same fit on a screen with a profile of its own (Display P3, a common wide-gamut monitor's)
// adds the conversion of the fitted pixels from sRGB into it, as the image control does once
// when it first paints them; a second table gives what that costs over the fit without one.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pictures/display_colour.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "streamed_pictures.h"
#include "support/icc_profiles.h"
#include "viewer/view/fit_picture.h"

using namespace quorvane;

namespace {

constexpr double kTarget = 1.1;
constexpr int kRepetitions = 5;

const QSize kPhotos[] = {{1920, 1080}, {4000, 3000}, {6000, 4000}, {4000, 6000}, {8000, 6000}};

// Image1 as FitPicture finds it: in the main window after an earlier picture (stretched, at the
// box's size), in the full view fresh (unstretched, at its design size).
struct Box {
    const char* key;
    double BW, BH;
    QSize image;
    bool stretch;
};
const Box kBoxes[] = {{"main", 5055, 3495, {337, 233}, true},
                      {"fullview", pixelsToTwips(841), pixelsToTwips(561), {841, 561}, false}};

struct Window {
    explicit Window(const Box& box) {
        P = new PictureBox(&widget);
        P->hide();
        I = new ImageControl(&widget);
        I->resize(box.image);
        I->setStretch(box.stretch);
    }
    QWidget widget;
    PictureBox* P;
    ImageControl* I;
};

QString nameOf(QSize photo) {
    return QStringLiteral("%1x%2").arg(photo.width()).arg(photo.height());
}

std::string caseName(QSize photo, const Box& box, const char* way) {
    return (nameOf(photo) + "/" + box.key + "/" + way).toStdString();
}

void fit(benchmark::State& state, const QString& path, const Box& box) {
    Window window(box);
    for (auto _ : state) FitPicture(path, *window.P, *window.I, box.BW, box.BH);
}

// The fit, and the fitted pixels converted for a screen with `profile`.
void fitForScreen(benchmark::State& state, const QString& path, const Box& box,
                  const QByteArray& profile) {
    Window window(box);
    for (auto _ : state) {
        FitPicture(path, *window.P, *window.I, box.BW, box.BH);
        benchmark::DoNotOptimize(display_colour::fromSrgb(window.I->picture().pixels, profile));
    }
}

void gdkPixbuf(benchmark::State& state, const QString& path, QSize shown) {
    const QByteArray file = QFile::encodeName(path);
    for (auto _ : state) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(file.constData(), shown.width(),
                                                              shown.height(), TRUE, nullptr);
        if (!pixbuf) {
            state.SkipWithError("gdk-pixbuf failed");
            break;
        }
        g_object_unref(pixbuf);
    }
}

class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                minimum[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                       run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> minimum;  // real, CPU; ms
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    worker_pool::setInProcess(true);
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments())
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
    QDir().mkpath(folder);
    const QByteArray screenProfile = testing::displayP3Profile();

    for (QSize photo : kPhotos) {
        const QString path = bench::ensurePicture(folder, "jpeg-" + nameOf(photo) + ".jpg",
                                                  bench::Kind::Jpeg, photo);
        for (const Box& box : kBoxes) {
            Window window(box);  // the size shown, for gdk-pixbuf
            FitPicture(path, *window.P, *window.I, box.BW, box.BH);
            const QSize shown = window.I->picture().pixels.size();
            for (const char* way : {"quorvane", "gdk-pixbuf", "screen-profile"}) {
                const std::string name = caseName(photo, box, way);
                auto* benchmark =
                    way == std::string("quorvane")
                        ? benchmark::RegisterBenchmark(name.c_str(), fit, path, box)
                    : way == std::string("gdk-pixbuf")
                        ? benchmark::RegisterBenchmark(name.c_str(), gdkPixbuf, path, shown)
                        : benchmark::RegisterBenchmark(name.c_str(), fitForScreen, path, box,
                                                       screenProfile);
                benchmark->Unit(benchmark::kMillisecond)
                    ->MeasureProcessCPUTime()
                    ->UseRealTime()
                    ->Repetitions(kRepetitions)
                    ->ReportAggregatesOnly(true)
                    ->ComputeStatistics("min", [](const std::vector<double>& v) {
                        return *std::min_element(v.begin(), v.end());
                    });
            }
        }
    }
    // --dir is this program's own; Google Benchmark would refuse it.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--dir=", 6) != 0) arguments.push_back(argv[i]);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf(
        "\nFitted in this process beside gdk_pixbuf_new_from_file_at_scale, minimum of %d "
        "repetitions, ms\n",
        kRepetitions);
    std::printf("%-20s %10s %10s %8s   %10s %10s %8s\n", "case", "real", "gdk real", "ratio", "cpu",
                "gdk cpu", "ratio");
    for (QSize photo : kPhotos)
        for (const Box& box : kBoxes) {
            const auto ours = collector.minimum.find(caseName(photo, box, "quorvane"));
            const auto theirs = collector.minimum.find(caseName(photo, box, "gdk-pixbuf"));
            if (ours == collector.minimum.end() || theirs == collector.minimum.end()) continue;
            const auto [real, cpu] = ours->second;
            const auto [gdkReal, gdkCpu] = theirs->second;
            const QByteArray name = (nameOf(photo) + "/" + box.key).toUtf8();
            std::printf("%-20s %10.1f %10.1f %7.2fx   %10.1f %10.1f %7.2fx (<= %.1f: %s)\n",
                        name.constData(), real, gdkReal, real / gdkReal, cpu, gdkCpu, cpu / gdkCpu,
                        kTarget, cpu / gdkCpu <= kTarget ? "met" : "MISSED");
        }

    std::printf("\nFitted without and with a screen profile (Display P3), minimum, ms\n");
    std::printf("%-20s %10s %10s %8s   %10s %10s %8s\n", "case", "real", "profile", "extra", "cpu",
                "profile", "extra");
    for (QSize photo : kPhotos)
        for (const Box& box : kBoxes) {
            const auto plain = collector.minimum.find(caseName(photo, box, "quorvane"));
            const auto profiled = collector.minimum.find(caseName(photo, box, "screen-profile"));
            if (plain == collector.minimum.end() || profiled == collector.minimum.end()) continue;
            const auto [real, cpu] = plain->second;
            const auto [withReal, withCpu] = profiled->second;
            const QByteArray name = (nameOf(photo) + "/" + box.key).toUtf8();
            std::printf("%-20s %10.1f %10.1f %8.1f   %10.1f %10.1f %8.1f\n", name.constData(), real,
                        withReal, withReal - real, cpu, withCpu, withCpu - cpu);
        }
    return 0;
}
