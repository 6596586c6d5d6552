// Zooming into a 24-megapixel photo in the full view, through the decoding workers: the time
// from a zoom step until the view is sharp, beside the picture's fitted decode in the same run.
//   first zoom:  from the fit to 100 % at the bottom-right corner (the first zoom into the picture)
//   new parts:   a pan by a tenth of the view into parts not seen yet, at 100 %; apart, the
//                steps whose tiles were not decoded before (outside the margin around the view)
//   seen parts:  a pan back over tiles already decoded, until painted
//   later zoom:  back to the fit, then to 100 % at the centre, a part not decoded before
// Prints a table in milliseconds (medians) and the ratios to the fitted decode, for a JPEG and a
// PNG of the same photo.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "generated_photos.h"
#include "pictures/decode_worker.h"
#include "pictures/worker_pool.h"
#include "platform/twips.h"
#include "viewer/fit_picture.h"
#include "viewer/zoom_image.h"

using namespace quorvane;

namespace {

constexpr QSize kView(841, 561);  // the full view's picture area

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds until the view is sharp; the event loop waits for the tiles meanwhile, without
// spinning, so that it takes no processor time from the decode it waits for.
double untilSharp(ZoomImage& image, const QElapsedTimer& clock) {
    while (!image.isSharp()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    image.repaint();
    return clock.nsecsElapsed() / 1e6;
}

void measure(const QString& path, const char* name) {
    std::vector<double> fitted, first, unseen, undecoded, seen, later;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        Picture picture = worker_pool::open(path);
        worker_pool::decode(picture,
                            fitImageSize(picture.size + QSize(2, 2), pixelsToTwips(kView.width()),
                                         pixelsToTwips(kView.height())));
        fitted.push_back(clock.nsecsElapsed() / 1e6);

        QWidget host;
        host.resize(kView);
        PictureBox box(&host);
        box.hide();
        ZoomImage image(&host);
        image.setArea(QRect(QPoint(), kView), false);
        FitPicture(path, box, image, pixelsToTwips(kView.width()), pixelsToTwips(kView.height()));
        image.pictureShown(image.picture().size, 0);
        host.show();
        // The offscreen screen is narrower than the view, so the fitted decode leaves a strip for
        // tiles: they come first, as for a user who looks before zooming.
        untilSharp(image, clock);

        clock.start();
        image.toggleAt(QPointF(kView.width() - 1, kView.height() - 1));
        first.push_back(untilSharp(image, clock));
        for (int step = 0; step < 4; ++step) {
            clock.start();
            image.panStep(-1, -1);
            const bool decoded = !image.isSharp();  // not within the margin decoded before
            unseen.push_back(untilSharp(image, clock));
            if (decoded) undecoded.push_back(unseen.back());
        }
        for (int step = 0; step < 4; ++step) {
            clock.start();
            image.panStep(1, 1);
            seen.push_back(untilSharp(image, clock));
        }
        image.fit();
        untilSharp(image, clock);
        clock.start();
        image.toggleAt(QPointF(kView.width() / 2.0, kView.height() / 2.0));
        later.push_back(untilSharp(image, clock));
    }
    const double fit = median(fitted);
    std::printf(
        "%-5s fitted %7.1f | first zoom %7.1f (%.2fx) | new parts %7.1f (%.2fx), "
        "%zu of %zu decoded after the step: %7.1f (%.2fx) | seen parts %6.2f ms | "
        "later zoom %7.1f (%.2fx)\n",
        name, fit, median(first), median(first) / fit, median(unseen), median(unseen) / fit,
        undecoded.size(), unseen.size(), median(undecoded), median(undecoded) / fit,
        median(seen), median(later), median(later) / fit);
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    worker_pool::start();
    QTemporaryDir dir;
    const QImage photo = bench::makePhoto(0);
    const QString jpeg = dir.filePath("photo.jpg");
    const QString png = dir.filePath("photo.png");
    photo.save(jpeg, "JPG", 90);
    photo.save(png, "PNG");
    std::printf("24-megapixel photo (%d x %d) in a %d x %d view, medians of 3 runs\n",
                bench::kPictureSize.width(), bench::kPictureSize.height(), kView.width(),
                kView.height());
    measure(jpeg, "JPEG");
    measure(png, "PNG");
    return 0;
}
