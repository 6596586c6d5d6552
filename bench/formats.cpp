// Fitting a 24-megapixel picture of each format (and a 2000 x 1500 GIF) into the main window's
// box (337 x 233 px) and the full view's (1017 x 567 px): the picture loader, which decodes at
// the shown size; Qt's QImageReader with setScaledSize; gdk-pixbuf's new_from_file_at_scale;
// and for JPEG libjpeg-turbo's TurboJPEG API at the DCT scale the loader uses. The pictures are
// made at start in a temporary folder (--dir=FOLDER keeps them for the next run).
//
// Time comes from Google Benchmark (minimum of the repetitions' CPU times); a summary with the
// ratios to the faster peer follows the table.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <turbojpeg.h>

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace {

using namespace quorvane;

// A photo-like scene: smooth colour fields with sensor-like noise.
QImage makePhoto(QSize size) {
    // The sines are worked out on a field an eighth the size and then enlarged: for 6000 x 4000
    // that is 750 x 500, or 375,000 points in place of 24 million.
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
    // The fixed seed gives the same noise on every run, so pictures of one size have the same
    // pixels in every format. It must not be zero, because these shifts would then yield zero for
    // ever.
    quint32 state = 0x9E3779B9;
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // The low four bits give -8 to 7. One value goes to all three channels, so the noise
            // changes brightness more than hue.
            const int n = int(state & 15) - 8;
            const QRgb p = line[x];
            // qRgb keeps only the low eight bits of a channel, so an unclamped 260 would turn into
            // 4.
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    return photo;
}

// Writes through giflib, as Qt's QImageWriter has no GIF support. True means that every row and
// the closing succeeded.
bool writeGif(const QString& path, const QImage& image) {
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif) return false;
    // GifMakeMapObject takes only a power of two as its count, so the table always has 256
    // entries. Those the image doesn't use stay black.
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < indexed.colorCount() && i < 256; ++i) {
        const QRgb c = indexed.color(i);
        colours[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // giflib wants the screen first, then the image, then its rows. The null map in the image
    // descriptor makes the picture use the screen's colours.
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), image.width()) ==
             GIF_OK;
    GifFreeMapObject(map);
    // The close stands before ok so that it also runs after a failed row; the other way round, &&
    // would skip it and leave the file open.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The trailing underscore keeps this apart from the Picture that runOnce gets from the loader.
struct Picture_ {
    // Also compared as text: "gif" selects writeGif and "jpg" admits TurboJPEG, so renaming a
    // format changes which cases run.
    const char* format;  // also the file's suffix
    QSize size;
};
const Picture_ kPictures[] = {
    {"png", {6000, 4000}},  {"bmp", {6000, 4000}},  {"jpg", {6000, 4000}},
    {"tiff", {6000, 4000}}, {"webp", {6000, 4000}}, {"gif", {2000, 1500}},
};

// The size is part of the name, as in 6000x4000.png, so changing a size in kPictures makes a new
// file even in a kept folder.
QString fileOf(const QString& dir, const Picture_& p) {
    return QString("%1/%2x%3.%4").arg(dir).arg(p.size.width()).arg(p.size.height()).arg(p.format);
}

void makePictures(const QString& dir) {
    for (const Picture_& p : kPictures) {
        const QString path = fileOf(dir, p);
        // An existing file is taken as it is. After a change to makePhoto or to the quality, a
        // kept folder must be emptied for the change to show.
        if (QFile::exists(path)) continue;
        const QImage photo = makePhoto(p.size);
        if (QByteArray(p.format) == "gif") {
            writeGif(path, photo);
            continue;
        }
        QImageWriter writer(path, p.format);
        writer.setQuality(90);
        writer.write(photo);
    }
}

struct Box {
    const char* key;
    QSize size;
};
const Box kBoxes[] = {{"main", {337, 233}}, {"fullview", {1017, 567}}};

enum class Way { Loader, QtScaled, GdkPixbuf, TurboJpeg };
const char* wayName(Way way) {
    switch (way) {
        case Way::Loader:
            return "loader";
        case Way::QtScaled:
            return "qt-scaled";
        case Way::GdkPixbuf:
            return "gdk-pixbuf";
        case Way::TurboJpeg:
            return "turbojpeg";
    }
    return "?";
}

// The size a picture is shown at in a box: as large as fits, never larger than itself.
QSize shownIn(QSize picture, QSize box) {
    // 6000 x 4000 in 337 x 233 is limited by the width and gives 337 x 224; in 1017 x 567 the
    // height limits it and gives 850 x 567. scaled() would also enlarge a small picture, which
    // boundedTo undoes.
    return picture.scaled(box, Qt::KeepAspectRatio).boundedTo(picture);
}

// libjpeg's DCT scale the loader uses: the smallest that still covers the shown size.
int denominatorFor(QSize picture, QSize shown) {
    // For 337 x 224 an eighth, 750 x 500, is enough. For 850 x 567 it is too narrow, so a quarter,
    // 1500 x 1000, is taken.
    for (int d : {8, 4, 2})
        if (picture.width() / d >= shown.width() && picture.height() / d >= shown.height())
            return d;
    return 1;
}

// One timed run, from opening the file to having the pixels. False makes the benchmark report the
// case as failed.
bool runOnce(Way way, const QString& path, QSize size, QSize shown) {
    switch (way) {
        case Way::Loader:
            try {
                Picture picture = picture_loader::open(path);
                picture_loader::decode(picture, shown);
                return picture.pixels.size() == shown;
            } catch (const VbError&) {
                return false;  // refused, as a picture beyond the memory cap is
            }
        case Way::QtScaled: {
            QImageReader reader(path);
            reader.setScaledSize(shown);
            return !reader.read().isNull();
        }
        case Way::GdkPixbuf: {
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(
                QFile::encodeName(path).constData(), shown.width(), shown.height(), TRUE, nullptr);
            if (!pixbuf) return false;
            g_object_unref(pixbuf);
            return true;
        }
        // Stops at the DCT scale, with no final resize to shown: a full view case ends at 1500 x
        // 1000, not 850 x 567.
        case Way::TurboJpeg: {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            const QByteArray jpeg = file.readAll();
            const int d = denominatorFor(size, shown);
            // Rounded up as libjpeg does. TurboJPEG picks the largest scale that fits in w x h, so
            // at a quarter a 1001 pixel wide picture needs 251; with 250 it would drop to a
            // smaller scale.
            const int w = (size.width() + d - 1) / d, h = (size.height() + d - 1) / d;
            // Four bytes for each BGRX pixel. The pitch of 0 passed below means rows without
            // padding, which matches this size.
            std::vector<unsigned char> pixels(size_t(w) * h * 4);
            tjhandle handle = tjInitDecompress();
            const bool ok =
                tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                              jpeg.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0) == 0;
            tjDestroy(handle);
            return ok;
        }
    }
    return false;
}

class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only the "min" aggregate registered in main is kept. function_name is the name as
        // registered, without the repetition suffix, so summarise can find it again through
        // caseName.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                cpuMin[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuMin;  // ms
};

// Used both to register a case and to look up its time, so the two always agree.
std::string caseName(const Picture_& p, const Box& box, Way way) {
    return std::string(p.format) + "/" + box.key + "/" + wayName(way);
}

void summarise(const Collector& collector) {
    auto time = [&](const std::string& name) {
        const auto it = collector.cpuMin.find(name);
        // 0 stands for no result, as for TurboJPEG on anything but JPEG or a case left out by
        // --benchmark_filter.
        return it == collector.cpuMin.end() ? 0.0 : it->second;
    };
    std::printf("\n%-14s %9s %10s %11s %10s %13s\n", "case (cpu ms)", "loader", "qt-scaled",
                "gdk-pixbuf", "turbojpeg", "loader/peer");
    for (const Picture_& p : kPictures)
        for (const Box& box : kBoxes) {
            const double loader = time(caseName(p, box, Way::Loader));
            const double qt = time(caseName(p, box, Way::QtScaled));
            const double gdk = time(caseName(p, box, Way::GdkPixbuf));
            const double turbo = time(caseName(p, box, Way::TurboJpeg));
            if (loader == 0) continue;
            const bool jpeg = QByteArray(p.format) == "jpg";
            // JPEG is measured against TurboJPEG alone. Elsewhere a missing peer counts as 1e300
            // so that min takes the other one; with both missing, the ratio prints as 0.00. Loader
            // 40 ms, Qt 100 and gdk-pixbuf 80 give 0.50, and below 1 the loader is faster.
            double peer = jpeg ? turbo : std::min(qt > 0 ? qt : 1e300, gdk > 0 ? gdk : 1e300);
            const QByteArray key = QByteArray(p.format) + "/" + box.key;
            std::printf("%-14s %9.1f %10.1f %11.1f %10.1f %8.2f %s\n", key.constData(), loader, qt,
                        gdk, turbo, peer < 1e300 ? loader / peer : 0.0,
                        jpeg ? "(turbojpeg)" : "(faster peer)");
        }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dirArgument;
    for (const QString& arg : app.arguments())
        if (arg.startsWith("--dir=")) dirArgument = arg.mid(6);
    QImageReader::setAllocationLimit(0);  // Qt's scaled reads of TIFF and BMP decode whole

    // Lives until main returns, since the registered cases read their files from it while they
    // run.
    QTemporaryDir temporary;
    const QString dir = dirArgument.isEmpty() ? temporary.path() : dirArgument;
    std::fprintf(stderr, "making the pictures in %s ...\n", qPrintable(dir));
    makePictures(dir);

    for (const Picture_& p : kPictures)
        for (const Box& box : kBoxes)
            for (Way way : {Way::Loader, Way::QtScaled, Way::GdkPixbuf, Way::TurboJpeg}) {
                if (way == Way::TurboJpeg && QByteArray(p.format) != "jpg") continue;
                const QString path = fileOf(dir, p);
                const QSize size = p.size, shown = shownIn(p.size, box.size);
                // Captures by value: the cases run only in RunSpecifiedBenchmarks, when the loop's
                // path, sizes and way are gone.
                benchmark::RegisterBenchmark(caseName(p, box, way).c_str(),
                                             [=](benchmark::State& state) {
                                                 for (auto _ : state)
                                                     if (!runOnce(way, path, size, shown))
                                                         state.SkipWithError("failed");
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true)
                    ->ComputeStatistics("min", [](const std::vector<double>& v) {
                        // The fastest of the three repetitions, the one least disturbed by other
                        // work on the machine. Its name, "min", is what Collector looks for.
                        return *std::min_element(v.begin(), v.end());
                    });
            }
    // Takes out the flags it knows; --dir= has already been read above.
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    summarise(collector);
    return 0;
}
