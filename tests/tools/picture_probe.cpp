// Runs the picture loader over the files named on its command line, as the main window does when
// a picture is named on the command line: measured, fitted into the main window's box by an
// unstretched image control on a 1920 x 1080 screen, and decoded once; with
// QUORVANE_PROBE_IN_WORKERS=1 in the decoding workers, as the windows do. Tests run it in a child
// process so that a crash or hang on one file fails a test rather than the test program.
//
// With "--within WxH" first, each picture is shown as large as fits into that box instead (the
// full view), never larger than its own size.
//
// For each file it prints "start<TAB>path" before loading, then one result line:
//   path<TAB>load<TAB>WxH (picture size)<TAB>WxH (decoded pixels)<TAB>peak resident memory in KiB
//   path<TAB>fail<TAB>error number<TAB>-<TAB>peak resident memory in KiB

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "pictures/decode_worker.h"
#include "pictures/picture_loader.h"
#include "pictures/worker_pool.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "support/peak_rss.h"
#include "viewer/fit_picture.h"

namespace {

using quorvane::testing::peakRssKiB;

QByteArray text(QSize size) {
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvane;
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    QCoreApplication app(argc, argv);
    const bool inWorkers = qEnvironmentVariableIntValue("QUORVANE_PROBE_IN_WORKERS") == 1;
    const QSize screen(1920, 1080);
    QStringList paths = app.arguments().mid(1);
    QSize within;
    if (paths.size() >= 2 && paths[0] == "--within") {
        const QStringList parts = paths[1].split('x');
        within = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        paths = paths.mid(2);
    }
    for (const QString& path : paths) {
        const QByteArray name = path.toLocal8Bit();
        std::printf("start\t%s\n", name.constData());
        std::fflush(stdout);
        QByteArray result;
        try {
            Picture picture = inWorkers ? worker_pool::open(path) : picture_loader::open(path);
            QSize shown;
            if (within.isValid()) {
                shown = picture.size.scaled(within, Qt::KeepAspectRatio).boundedTo(picture.size);
            } else {
                const QSize outer = PictureBox::outerSizeFor(picture.size);
                shown = fitImageSize(outer, 5055, 3495);
            }
            if (inWorkers)
                worker_pool::decode(picture, shown, screen);
            else
                picture_loader::decode(picture, shown, screen);
            result = "load\t" + text(picture.size) + '\t' + text(picture.pixels.size());
        } catch (const VbError& error) {
            result = "fail\t" + QByteArray::number(error.number()) + "\t-";
        }
        std::printf("%s\t%s\t%ld\n", name.constData(), result.constData(), peakRssKiB());
        std::fflush(stdout);
    }
    return 0;
}
