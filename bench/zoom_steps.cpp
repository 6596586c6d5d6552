// Zooming into large pictures in the full view, through the decoding workers: the time from a
// zoom step until the view is sharp, beside the picture's fitted decode in the same run.
//   first zoom:  from the fit to 100 % at the bottom-right corner (the first zoom into the picture)
//   new parts:   a pan by a tenth of the view into parts not seen yet, at 100 %
//   seen parts:  a pan back over tiles already decoded, until painted
//   later zoom:  back to the fit, then to 100 % at the centre, a part not decoded before
// For a 24-megapixel photo as a JPEG, a 54-megapixel PNG and a 16000 x 16000 TIFF in tiles of
// 256 x 256. Prints a table in milliseconds (medians of 3 rounds), the ratios to the fitted decode
// and the targets. Each round opens a fresh copy of the file, so that its first zoom finds
// nothing a decoder may have kept of the picture before. The pictures are made at start in a
// temporary folder (--dir=FOLDER keeps them for the next run); making them is not timed.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "full_view.h"
#include "generated_photos.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/twips.h"
#include "streamed_pictures.h"
#include "viewer/view/fit_picture.h"

using namespace quorvane;
using bench::kFullView;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void measure(const QString& original, const char* name, const QString& scratch) {
    std::vector<double> fitted, first, unseen, seen, later;
    for (int round = 0; round < 3; ++round) {
        const QString path = QStringLiteral("%1/round%2-%3")
                                 .arg(scratch)
                                 .arg(round)
                                 .arg(QFileInfo(original).fileName());
        if (!QFile::copy(original, path)) {
            std::printf("%-5s cannot copy the picture\n", name);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        Picture picture = worker_pool::open(path);
        worker_pool::decode(
            picture, fitImageSize(picture.size + QSize(2, 2), pixelsToTwips(kFullView.width()),
                                  pixelsToTwips(kFullView.height())));
        fitted.push_back(clock.nsecsElapsed() / 1e6);

        {
            bench::FullView view(path);
            ZoomImage& image = view.image();
            clock.start();
            image.toggleAt(QPointF(kFullView.width() - 1, kFullView.height() - 1));
            first.push_back(view.untilSharp(clock));
            for (int step = 0; step < 4; ++step) {
                clock.start();
                image.panStep(-1, -1);
                unseen.push_back(view.untilSharp(clock));
            }
            for (int step = 0; step < 4; ++step) {
                clock.start();
                image.panStep(1, 1);
                seen.push_back(view.untilSharp(clock));
            }
            image.fit();
            view.untilSharp(clock);
            clock.start();
            image.toggleAt(QPointF(kFullView.width() / 2.0, kFullView.height() / 2.0));
            later.push_back(view.untilSharp(clock));
        }
        QFile::remove(path);
    }
    const auto never = [](const std::vector<double>& times) {
        return std::find(times.begin(), times.end(), -1.0) != times.end();
    };
    if (never(first) || never(unseen) || never(seen) || never(later)) {
        std::printf("%-5s a view was not sharp within 2 minutes\n", name);
        return;
    }
    const double fit = median(fitted);
    const double firstRatio = median(first) / fit, unseenRatio = median(unseen) / fit,
                 laterRatio = median(later) / fit;
    std::printf("%-5s %9.1f %11.1f %6.2fx %-6s %10.1f %6.2fx %-6s %9.2f %-6s %10.1f %6.2fx %-6s\n",
                name, fit, median(first), firstRatio, verdict(firstRatio <= 1.5), median(unseen),
                unseenRatio, verdict(unseenRatio <= 0.3), median(seen), verdict(median(seen) <= 16),
                median(later), laterRatio, verdict(laterRatio <= 0.3));
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    worker_pool::start();
    QTemporaryDir scratch;
    QString folder = scratch.path();
    for (const QString& argument : app.arguments())
        if (argument.startsWith("--dir=")) folder = argument.mid(6);
    QDir().mkpath(folder);

    const QString jpeg = QDir(folder).filePath("photo-24mp.jpg");
    if (!QFile::exists(jpeg)) bench::makePhoto(0).save(jpeg, "JPG", 90);
    const struct {
        const char* name;
        QString path;
    } pictures[] = {
        {"JPEG", jpeg},
        {"PNG", bench::ensurePicture(folder, "photo-54mp.png", bench::Kind::Png, {9000, 6000})},
        {"TIFF",
         bench::ensurePicture(folder, "tiled-16000.tif", bench::Kind::TiledTiff, {16000, 16000})},
    };

    std::printf(
        "Zoom steps in a %d x %d view, medians of 3 rounds, ms; ratios to the fitted decode\n"
        "  JPEG: 24 MP photo (%d x %d), PNG: 54 MP (9000 x 6000), TIFF: 16000 x 16000 in 256 x "
        "256 tiles\n"
        "  targets: first zoom <= 1.5x, new parts and later zoom <= 0.3x, seen parts <= 16 ms\n\n",
        kFullView.width(), kFullView.height(), bench::kPictureSize.width(),
        bench::kPictureSize.height());
    std::printf("%-5s %9s %11s %14s %10s %14s %9s %7s %10s\n", "", "fitted", "first zoom", "",
                "new parts", "", "seen", "", "later zoom");
    for (const auto& picture : pictures) {
        if (picture.path.isEmpty())
            std::printf("%-5s not made\n", picture.name);
        else
            measure(picture.path, picture.name, scratch.path());
    }
    return 0;
}
