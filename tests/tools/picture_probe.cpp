// Runs the picture loader over the files named on its command line, as the main window does when
// a picture is named on the command line: measured, fitted into the main window's box by an
// unstretched image control on a 1920 x 1080 screen, and decoded once; with
// QUORVANE_PROBE_IN_WORKERS=1 in the decoding workers, as the windows do. Tests run it in a child
// process so that a crash or hang on one file fails a test rather than the test program.
//
// With "--within WxH" first, each picture is shown as large as fits into that box instead (the
// full view), never larger than its own size. With "--region X,Y,WxH" first, that part of each
// picture is decoded at 100 % instead (a zoomed view).
//
// For each file it prints "start<TAB>path" before loading, then one result line:
//   path<TAB>load<TAB>WxH (picture size)<TAB>WxH (decoded pixels)<TAB>peak resident memory in KiB
//   path<TAB>fail<TAB>error number<TAB>-<TAB>peak resident memory in KiB

#include <QCoreApplication>
#include <QFile>
#include <QRect>
#include <QStringList>
#include <cstdio>

#include "pictures/picture_loader.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "support/peak_rss.h"
#include "viewer/view/fit_picture.h"

namespace {

using quorvane::testing::peakRssKiB;

QByteArray text(QSize size) {
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

QSize sizeFrom(const QString& text) {
    const QStringList parts = text.split('x');
    return QSize(parts.value(0).toInt(), parts.value(1).toInt());
}

// "X,Y,WxH"
QRect rectFrom(const QString& text) {
    const QStringList parts = text.split(',');
    return QRect(QPoint(parts.value(0).toInt(), parts.value(1).toInt()), sizeFrom(parts.value(2)));
}

// Decodes the picture as the options say: `region` at 100 % when it is valid, else fitted.
void decode(quorvane::Picture& picture, bool inWorkers, QSize within, QRect region) {
    using namespace quorvane;
    if (region.isValid()) {
        if (inWorkers)
            worker_pool::decodeRegion(picture, region, region.size());
        else
            picture_loader::decodeRegion(picture, region, region.size());
        return;
    }
    QSize shown;
    if (within.isValid()) {
        shown = picture.size.scaled(within, Qt::KeepAspectRatio).boundedTo(picture.size);
    } else {
        const QSize outer = PictureBox::outerSizeFor(picture.size);
        shown = fitImageSize(outer, 5055, 3495);
    }
    const QSize screen(1920, 1080);
    if (inWorkers)
        worker_pool::decode(picture, shown, screen);
    else
        picture_loader::decode(picture, shown, screen);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvane;
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    QCoreApplication app(argc, argv);
    const bool inWorkers = qEnvironmentVariableIntValue("QUORVANE_PROBE_IN_WORKERS") == 1;
    QStringList paths = app.arguments().mid(1);
    QSize within;
    QRect region;
    while (paths.size() >= 2 && paths[0].startsWith("--")) {
        if (paths[0] == "--within") within = sizeFrom(paths[1]);
        if (paths[0] == "--region") region = rectFrom(paths[1]);
        paths = paths.mid(2);
    }
    for (const QString& path : paths) {
        const QByteArray name = path.toLocal8Bit();
        std::printf("start\t%s\n", name.constData());
        std::fflush(stdout);
        QByteArray result;
        try {
            Picture picture = inWorkers ? worker_pool::open(path) : picture_loader::open(path);
            decode(picture, inWorkers, within, region);
            result = "load\t" + text(picture.size) + '\t' + text(picture.pixels.size());
        } catch (const VbError& error) {
            result = "fail\t" + QByteArray::number(error.number()) + "\t-";
        }
        std::printf("%s\t%s\t%ld\n", name.constData(), result.constData(), peakRssKiB());
        std::fflush(stdout);
    }
    return 0;
}
