// HEIC, AVIF and JPEG XL photos of 12 megapixels fitted into the main window's box (337 x 233):
// the picture loader against each library's own command-line decoder of the whole picture
// (heif-convert, avifdec, djxl), run as a child with its output in memory-backed /dev/shm. And
// the colour conversion of a 1017 x 567 picture (the full view's box) from Display P3 (a matrix
// profile, through Qt) and from a LUT-based profile (through lcms2 and a table), the latter
// both with the same profile as the picture before and with a new one.
//
// The photos are made at start with heif-enc, avifenc and cjxl, in --dir=FOLDER if given (kept
// there for the next run) or a temporary folder.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "pictures/colour.h"
#include "pictures/picture_loader.h"
#include "support/icc_profiles.h"
#include "support/test_pictures.h"

namespace {

using namespace quorvane;

QString folder;

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// A photo-like 4000 x 3000 picture: the test scene with sensor-like grain.
void makePhotos() {
    const QString png = folder + "/photo.png";
    if (!QFile::exists(png)) {
        QImage image =
            testing::makeTestImage(QSize(4000, 3000)).convertToFormat(QImage::Format_RGB888);
        quint32 seed = 1;
        for (int y = 0; y < image.height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < image.width() * 3; ++x) {
                seed = seed * 1664525u + 1013904223u;
                p[x] = uchar(std::clamp(int(p[x]) + int(seed >> 28) - 8, 0, 255));
            }
        }
        image.save(png);
    }
    const struct {
        const char* file;
        const char* program;
        QStringList arguments;
    } encoders[] = {
        {"photo.heic", "heif-enc", {"-q", "80", "-o", folder + "/photo.heic", png}},
        {"photo.avif", "avifenc", {"-s", "10", png, folder + "/photo.avif"}},
        {"photo.jxl", "cjxl", {png, folder + "/photo.jxl", "-d", "1", "-e", "3"}},
    };
    for (const auto& e : encoders)
        if (!QFile::exists(folder + "/" + e.file)) run(e.program, e.arguments);
}

void fitted(benchmark::State& state, const char* file) {
    const QString path = folder + "/" + file;
    for (auto _ : state) {
        Picture picture = picture_loader::open(path);
        const QSize shown = picture.size.scaled(QSize(337, 233), Qt::KeepAspectRatio);
        picture_loader::decode(picture, shown);
        benchmark::DoNotOptimize(picture.pixels.constBits());
    }
}

// The library's own tool decoding the whole picture, timed as a child process.
void tool(benchmark::State& state, const char* program, const char* file, const char* out) {
    const QString input = folder + "/" + file;
    const QString output = QDir("/dev/shm").exists() ? QString("/dev/shm/quorvane-bench-") + out
                                                     : folder + "/decoded-" + out;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!run(program, {input, output})) state.SkipWithError("the tool failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QFile::remove(output);
}

void colour(benchmark::State& state, QByteArray (*profile)()) {
    const QByteArray icc = profile();
    const QImage image =
        testing::makeTestImage(QSize(1017, 567)).convertToFormat(QImage::Format_RGB32);
    for (auto _ : state) {
        QImage converted = pictures::toSrgb(image, icc);
        benchmark::DoNotOptimize(converted.constBits());
    }
}

// Every picture with a profile other than the last one's: two copies of the profile that
// differ in their creation date take turns, so no conversion finds its table prepared.
void colourNewProfile(benchmark::State& state, QByteArray (*profile)()) {
    QByteArray icc[2] = {profile(), profile()};
    icc[1][25] = char(icc[1][25] ^ 1);  // the year's low byte
    const QImage image =
        testing::makeTestImage(QSize(1017, 567)).convertToFormat(QImage::Format_RGB32);
    int turn = 0;
    for (auto _ : state) {
        QImage converted = pictures::toSrgb(image, icc[turn ^= 1]);
        benchmark::DoNotOptimize(converted.constBits());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    folder = temporary.path();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--dir=", 6) == 0) folder = QString::fromLocal8Bit(argv[i] + 6);
    QDir().mkpath(folder);
    makePhotos();

    benchmark::RegisterBenchmark("HEIC 12MP/quorvane fit 337x233", fitted, "photo.heic");
    benchmark::RegisterBenchmark("HEIC 12MP/heif-convert whole", tool, "heif-convert", "photo.heic",
                                 "out.y4m")
        ->UseManualTime();
    benchmark::RegisterBenchmark("AVIF 12MP/quorvane fit 337x233", fitted, "photo.avif");
    benchmark::RegisterBenchmark("AVIF 12MP/avifdec whole", tool, "avifdec", "photo.avif",
                                 "out.y4m")
        ->UseManualTime();
    benchmark::RegisterBenchmark("JXL 12MP/quorvane fit 337x233", fitted, "photo.jxl");
    benchmark::RegisterBenchmark("JXL 12MP/djxl whole", tool, "djxl", "photo.jxl", "out.ppm")
        ->UseManualTime();
    benchmark::RegisterBenchmark("colour 1017x567/Display P3", colour, testing::displayP3Profile);
    benchmark::RegisterBenchmark("colour 1017x567/LUT profile", colour,
                                 testing::displayP3LutProfile);
    benchmark::RegisterBenchmark("colour 1017x567/LUT profile, a new one each time",
                                 colourNewProfile, testing::displayP3LutProfile);

    // --dir is this program's own; Google Benchmark would refuse it.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--dir=", 6) != 0) arguments.push_back(argv[i]);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
