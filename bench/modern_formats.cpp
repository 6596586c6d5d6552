// HEIC, AVIF and JPEG XL photos of 12 megapixels fitted into the main window's box (337 x 233):
// the picture loader against each library's own command-line decoder of the whole picture
// (heif-convert, avifdec, djxl), run as a child with its output in memory-backed /dev/shm. An
// AVIF named SDR sRGB and the same named HDR (PQ, BT.2020), fitted into the full view's box:
// what tone mapping adds to showing it. The
// colour conversion of a 1017 x 567 picture (the full view's box) from Display P3 (a matrix
// profile, through Qt) and from a LUT-based profile (through lcms2 and a table), the latter
// both with the same profile as the picture before and with a new one; and the full view's fit
// of a JPEG photo with and without such a profile, which shows what the conversion adds to
// showing it. After the table, the peak memory of fitting a 48-megapixel HEIC (as one picture,
// and as a grid of 512 x 512 tiles as phones store it) and a 12- and a 48-megapixel JPEG XL,
// against a 640 x 480 JPEG, each in a child process of its own (this program run with
// --peak-rss=FILE).
//
// The photos are made at start with heif-enc, avifenc and cjxl (the grid through libheif's
// encoder in this process), in --dir=FOLDER if given (kept there for the next run) or a
// temporary folder. The 48-megapixel HEICs take minutes to make.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pictures/colour/colour.h"
#include "pictures/picture_loader.h"
#include "support/heif_grid.h"
#include "support/icc_profiles.h"
#include "support/peak_rss.h"
#include "support/test_pictures.h"

namespace {

using namespace quorvane;
using testing::peakRssKiB;

QString folder;

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// A photo-like picture: the test scene with sensor-like grain.
QImage photoLike(QSize size) {
    QImage image = testing::makeTestImage(size).convertToFormat(QImage::Format_RGB888);
    quint32 seed = 1;
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            p[x] = uchar(std::clamp(int(p[x]) + int(seed >> 28) - 8, 0, 255));
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

void makePhotoPng(const QString& png, QSize size) {
    if (QFile::exists(png)) return;
    const QImage image = photoLike(size);
    QImageWriter writer(png, "png");
    writer.setCompression(1);
    writer.write(image);
}

void makePhotos() {
    const QString png = folder + "/photo.png", large = folder + "/photo48.png";
    makePhotoPng(png, QSize(4000, 3000));
    if (!QFile::exists(folder + "/photo48.heic") || !QFile::exists(folder + "/photo48-grid.heic") ||
        !QFile::exists(folder + "/photo48.jxl"))
        makePhotoPng(large, QSize(8000, 6000));
    if (!QFile::exists(folder + "/640x480.jpg"))
        testing::makeTestImage(QSize(640, 480)).save(folder + "/640x480.jpg", "jpg", 90);
    const struct {
        const char* file;
        const char* program;
        QStringList arguments;
    } encoders[] = {
        {"photo.heic", "heif-enc", {"-q", "80", "-o", folder + "/photo.heic", png}},
        {"photo.avif", "avifenc", {"-s", "10", png, folder + "/photo.avif"}},
        // The same pixels named once SDR sRGB, once HDR (PQ, BT.2020), with the same matrix.
        {"photo-sdr.avif",
         "avifenc",
         {"-s", "10", "--cicp", "1/13/9", png, folder + "/photo-sdr.avif"}},
        {"photo-pq.avif",
         "avifenc",
         {"-s", "10", "--cicp", "9/16/9", png, folder + "/photo-pq.avif"}},
        {"photo.jxl", "cjxl", {png, folder + "/photo.jxl", "-d", "1", "-e", "3"}},
        {"photo48.heic",
         "heif-enc",
         {"-q", "80", "-p", "preset=ultrafast", "-o", folder + "/photo48.heic", large}},
        {"photo48.jxl", "cjxl", {large, folder + "/photo48.jxl", "-d", "1", "-e", "3"}},
    };
    for (const auto& e : encoders)
        if (!QFile::exists(folder + "/" + e.file)) run(e.program, e.arguments);
    // 16 x 12 tiles, the last column and row partial (8000 = 15.6 x 512, 6000 = 11.7 x 512).
    if (!QFile::exists(folder + "/photo48-grid.heic")) {
        QImageReader reader(large);
        reader.setAllocationLimit(0);  // 192 MB of pixels, above Qt's default limit
        const QByteArray grid =
            testing::heifGridBytes(reader.read(), {QSize(512, 512), {}, -1, 80, "ultrafast"});
        if (!grid.isEmpty()) testing::writeBytes(folder + "/photo48-grid.heic", grid);
    }
}

// In the child: fits the file into the main window's box and prints the peak memory.
int peakRssChild(const QString& path) {
    Picture picture = picture_loader::open(path);
    picture_loader::decode(picture, picture.size.scaled(QSize(337, 233), Qt::KeepAspectRatio));
    std::printf("peak_rss_kib %ld\n", peakRssKiB());
    return 0;
}

long measurePeakRss(const QString& file) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--peak-rss=" + folder + "/" + file});
    child.waitForFinished(600000);
    const QByteArray out = child.readAllStandardOutput().trimmed();
    return out.startsWith("peak_rss_kib ") ? out.mid(13).toLong() : -1;
}

void fittedInto(benchmark::State& state, const char* file, QSize box) {
    const QString path = folder + "/" + file;
    for (auto _ : state) {
        Picture picture = picture_loader::open(path);
        const QSize shown = picture.size.scaled(box, Qt::KeepAspectRatio);
        picture_loader::decode(picture, shown);
        benchmark::DoNotOptimize(picture.pixels.constBits());
    }
}

void fitted(benchmark::State& state, const char* file) { fittedInto(state, file, {337, 233}); }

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

// A copy of `image` of its own, as the decoder hands over a picture it has just made; made
// outside the timing, which is for the conversion alone.
QImage freshCopy(benchmark::State& state, const QImage& image) {
    state.PauseTiming();
    QImage copy = image.copy();
    state.ResumeTiming();
    return copy;
}

void colour(benchmark::State& state, QByteArray (*profile)()) {
    const QByteArray icc = profile();
    const QImage image = photoLike(QSize(1017, 567));
    for (auto _ : state) {
        QImage converted = pictures::toSrgb(freshCopy(state, image), icc);
        benchmark::DoNotOptimize(converted.constBits());
    }
}

// Every picture with a profile other than the last one's: two copies of the profile that
// differ in their creation date take turns, so no conversion finds its table prepared.
void colourNewProfile(benchmark::State& state, QByteArray (*profile)()) {
    QByteArray icc[2] = {profile(), profile()};
    icc[1][25] = char(icc[1][25] ^ 1);  // the year's low byte
    const QImage image = photoLike(QSize(1017, 567));
    int turn = 0;
    for (auto _ : state) {
        QImage converted = pictures::toSrgb(freshCopy(state, image), icc[turn ^= 1]);
        benchmark::DoNotOptimize(converted.constBits());
    }
}

// The full view's fit of the same photo in each of `files` in turn, their profiles differing:
// what showing it takes, colour conversion included, timed by the clock since a new profile's
// table is made on a thread of its own while the picture decodes. Against the photo without a
// profile, this is what the conversion adds.
void fullView(benchmark::State& state, QStringList files) {
    qsizetype turn = 0;
    for (auto _ : state) {
        Picture picture = picture_loader::open(folder + "/" + files[turn++ % files.size()]);
        picture_loader::decode(picture, picture.size.scaled(QSize(1017, 567), Qt::KeepAspectRatio));
        benchmark::DoNotOptimize(picture.pixels.constBits());
    }
}

// A 2034 x 1134 photo JPEG (libjpeg decodes it at half its size for the full view) without a
// profile, and with two copies of the LUT profile that differ in their creation date.
void makeFullViewPhotos() {
    const QImage photo = photoLike(QSize(2034, 1134));
    QByteArray lut[2] = {testing::displayP3LutProfile(), testing::displayP3LutProfile()};
    lut[1][25] = char(lut[1][25] ^ 1);  // the year's low byte
    const std::pair<const char*, QByteArray> files[] = {
        {"view.jpg", {}}, {"view-lut.jpg", lut[0]}, {"view-lut2.jpg", lut[1]}};
    for (const auto& [name, icc] : files) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::WriteOnly) || !file.write(testing::jpegWithProfile(photo, icc)))
            std::fprintf(stderr, "cannot write %s\n", name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--peak-rss=", 11) == 0)
            return peakRssChild(QString::fromLocal8Bit(argv[i] + 11));
    QTemporaryDir temporary;
    folder = temporary.path();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--dir=", 6) == 0) folder = QString::fromLocal8Bit(argv[i] + 6);
    QDir().mkpath(folder);
    makePhotos();
    makeFullViewPhotos();

    benchmark::RegisterBenchmark("HEIC 12MP/quorvane fit 337x233", fitted, "photo.heic");
    benchmark::RegisterBenchmark("HEIC 12MP/heif-convert whole", tool, "heif-convert", "photo.heic",
                                 "out.y4m")
        ->UseManualTime();
    benchmark::RegisterBenchmark("AVIF 12MP/quorvane fit 337x233", fitted, "photo.avif");
    benchmark::RegisterBenchmark("AVIF 12MP/avifdec whole", tool, "avifdec", "photo.avif",
                                 "out.y4m")
        ->UseManualTime();
    // HDR tone mapping against the same picture's SDR decode, fitted into the full view's box.
    for (const char* file : {"photo-sdr.avif", "photo-pq.avif"}) {
        const std::string name = std::string("AVIF 12MP/") + file + " fit 1017x567";
        benchmark::RegisterBenchmark(name.c_str(), [file](benchmark::State& state) {
            fittedInto(state, file, QSize(1017, 567));
        });
    }
    benchmark::RegisterBenchmark("JXL 12MP/quorvane fit 337x233", fitted, "photo.jxl");
    benchmark::RegisterBenchmark("JXL 12MP/djxl whole", tool, "djxl", "photo.jxl", "out.ppm")
        ->UseManualTime();
    benchmark::RegisterBenchmark("colour 1017x567/Display P3", colour, testing::displayP3Profile);
    benchmark::RegisterBenchmark("colour 1017x567/LUT profile", colour,
                                 testing::displayP3LutProfile);
    benchmark::RegisterBenchmark("colour 1017x567/LUT profile, a new one each time",
                                 colourNewProfile, testing::displayP3LutProfile);
    benchmark::RegisterBenchmark("full view 1017x567/JPEG, no profile", fullView,
                                 QStringList{"view.jpg"})
        ->UseRealTime();
    benchmark::RegisterBenchmark("full view 1017x567/JPEG, the LUT profile before", fullView,
                                 QStringList{"view-lut.jpg"})
        ->UseRealTime();
    benchmark::RegisterBenchmark("full view 1017x567/JPEG, a new LUT profile each time", fullView,
                                 QStringList{"view-lut.jpg", "view-lut2.jpg"})
        ->UseRealTime();

    // --dir is this program's own; Google Benchmark would refuse it.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--dir=", 6) != 0) arguments.push_back(argv[i]);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const long jpeg = measurePeakRss("640x480.jpg");
    std::printf("\npeak RSS fitted into 337x233: 640x480 JPEG %.1f MB\n", jpeg / 1024.0);
    const struct {
        const char* file;
        const char* name;
        double limit;  // MB above the JPEG
    } pictures[] = {
        {"photo48.heic", "48MP HEIC, one picture", 200},
        {"photo48-grid.heic", "48MP HEIC, a grid", 200},
        {"photo.jxl", "12MP JPEG XL", 24},
        {"photo48.jxl", "48MP JPEG XL", 24},
    };
    for (const auto& picture : pictures) {
        const long peak = measurePeakRss(picture.file);
        if (peak < 0 || jpeg < 0) {
            std::printf("  %s: not measured (missing or not shown)\n", picture.name);
            continue;
        }
        const double above = (peak - jpeg) / 1024.0;
        std::printf("  %s %.1f MB: %.1f MB above (<= %.0f: %s)\n", picture.name, peak / 1024.0,
                    above, picture.limit, above <= picture.limit ? "met" : "MISSED");
    }
    return 0;
}
