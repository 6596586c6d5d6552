// How long the GUI thread goes without painting while a 54-megapixel PNG (9000 x 6000, photo-like)
// is opened into the main window's box: FitPicture, which decodes on a thread of its own while the
// windows go on painting, beside the same decode done on the GUI thread, as the windows did
// before. A widget asks for a paint every 5 ms; the longest gap between two paints while the
// picture opens is the "longest_gap_ms" counter, the time to show the picture the benchmark's own.
//
//   bench_gui_answering [--dir=FOLDER]   keeps the picture in FOLDER for the next run
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/picture_cache.h"

namespace {

using namespace quorvane;

QString picturePath;

// Smooth colour with sensor-like noise, so the PNG is as hard to inflate as a photo's.
QImage makePhoto(QSize size) {
    QImage photo(size, QImage::Format_RGB32);
    quint32 state = 0x9E3779B9;
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int n = int(state & 15) - 8;
            line[x] =
                qRgb(qBound(0, 128 + (x * 100 / size.width()) + n, 255),
                     qBound(0, 64 + (y * 120 / size.height()) + n, 255),
                     qBound(0, 180 - (x + y) * 100 / (size.width() + size.height()) + n, 255));
        }
    }
    return photo;
}

// A widget that repaints every 5 ms and notes the longest time between two paints.
class PaintClock : public QWidget {
public:
    PaintClock() {
        resize(100, 100);
        connect(&ticker_, &QTimer::timeout, this, [this] { update(); });
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.start(5);
        show();
    }
    void restart() {
        longest_ = 0;
        clock_.start();
    }
    qint64 longestGapMs() const { return qMax(longest_, clock_.elapsed()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::gray);
        longest_ = qMax(longest_, clock_.restart());
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// The main window's picture box and image control at their design sizes.
struct Controls {
    Controls() {
        P = new PictureBox(&window);
        P->resize(twipsToPixels(375), twipsToPixels(855));
        P->hide();
        I = new ImageControl(&window);
        I->setSizeTwips(5055, 3495);
        window.show();
    }
    QWidget window;
    PictureBox* P;
    ImageControl* I;
};

void openWith(benchmark::State& state, bool onGuiThread) {
    Controls controls;
    PaintClock paints;
    QCoreApplication::processEvents();
    double longest = 0;
    for (auto _ : state) {
        paints.restart();
        if (onGuiThread) {
            Picture picture = worker_pool::open(picturePath);
            worker_pool::decode(picture, {337, 225}, controls.I->visibleLimit());
            controls.I->setPicture(std::move(picture));
        } else {
            FitPicture(picturePath, *controls.P, *controls.I, 5055, 3495);
        }
        const qint64 gap = paints.longestGapMs();
        state.PauseTiming();
        longest = qMax(longest, double(gap));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    picture_cache::setEnabled(false);

    QString dirArgument;
    for (const QString& arg : app.arguments())
        if (arg.startsWith("--dir=")) dirArgument = arg.mid(6);
    QTemporaryDir temporary;
    const QString dir = dirArgument.isEmpty() ? temporary.path() : dirArgument;
    picturePath = dir + "/54mp.png";
    if (!QFile::exists(picturePath)) {
        std::fprintf(stderr, "making %s ...\n", qPrintable(picturePath));
        QImageWriter writer(picturePath, "png");
        writer.setCompression(1);
        if (!writer.write(makePhoto({9000, 6000}))) return 1;
    }
    worker_pool::start();

    benchmark::RegisterBenchmark("open 54 MP PNG/FitPicture, windows painting",
                                 [](benchmark::State& s) { openWith(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("open 54 MP PNG/decoded on the GUI thread, as before",
                                 [](benchmark::State& s) { openWith(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
