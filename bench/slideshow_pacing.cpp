// Slideshow pacing: a show of 30 generated 24-megapixel JPEGs at 1 s per picture, run by the
// real windows and the real timer on the offscreen platform. Each picture should stay one
// interval, so the end step comes 31 s after Start and 30 s after the first picture, however
// long decoding takes. Prints those figures, the longest step and the latest step start.
//
//   bench_slideshow_pacing [--no-prefetch] [--pictures N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/windows.h"
#include "generated_photos.h"
#include "pictures/worker/decode_worker.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "slideshow/form4.h"
#include "viewer/form1.h"
#include "viewer/view/picture_cache.h"

namespace {

using namespace quorvane;
using bench::kPictureSize;
using bench::makePhoto;

constexpr qint32 kInterval = 1000;

// The end message ends the run. (QCoreApplication::quit() would first try to close every
// window, which the windows answer by unloading themselves.)
struct EndMessage : MessageBoxes {
    QElapsedTimer* clock = nullptr;
    QEventLoop* loop = nullptr;
    qint64 shownAt = -1;
    void show(const QString&, MsgIcon, const QString&) override {
        shownAt = clock->elapsed();
        QTimer::singleShot(0, loop, &QEventLoop::quit);
    }
};

struct SilentBeeper : Beeper {
    int count = 0;
    void beep() override { ++count; }
};

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = quorvane::decode_worker::runIfRequested(argc, argv)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const bool prefetch = !args.contains("--no-prefetch");
    const int countAt = int(args.indexOf("--pictures"));
    const int count = countAt > 0 && countAt + 1 < args.size() ? args[countAt + 1].toInt() : 30;
    picture_cache::setEnabled(prefetch);

    QTemporaryDir dir;
    std::printf("generating %d pictures of %d x %d ...\n", count, kPictureSize.width(),
                kPictureSize.height());
    const QStringList pictures = bench::makePictures(dir.path(), count, [](int i) {
        return QStringLiteral("bild-%1.jpg").arg(i, 2, 10, QChar('0'));
    });

    QElapsedTimer clock;
    QEventLoop show;
    auto platform = Platform::real({});
    auto end = std::make_unique<EndMessage>();
    end->clock = &clock;
    end->loop = &show;
    EndMessage* endMessage = end.get();
    platform->messageBoxes = std::move(end);
    auto beeper = std::make_unique<SilentBeeper>();
    SilentBeeper* beeps = beeper.get();
    platform->beeper = std::move(beeper);
    AppContext ctx(*platform);
    registerWindows(ctx);

    ctx.windows.Show(Form1::kName);
    ctx.windows.get<Form1>().Command4_Click();
    Form4& form4 = ctx.windows.get<Form4>();
    for (const QString& picture : pictures) form4.List1->AddItem(picture);
    form4.Slider1->setValue(kInterval);

    // Time every step: the window's own connection is replaced by one that measures it.
    struct Step {
        qint64 start, duration;
    };
    std::vector<Step> steps;
    QObject::disconnect(form4.Timer1, &TimerControl::Timer, &form4, nullptr);
    QObject::connect(form4.Timer1, &TimerControl::Timer, &form4, [&] {
        const qint64 start = clock.elapsed();
        form4.Timer1_Timer();
        steps.push_back({start, clock.elapsed() - start});
    });

    const int hitsBefore = picture_cache::hits();
    clock.start();
    form4.Command2_Click();
    show.exec();
    const int hits = picture_cache::hits() - hitsBefore;

    if (endMessage->shownAt < 0 || steps.size() != size_t(count + 1)) {
        std::printf("the show did not end as expected (%zu steps)\n", steps.size());
        return 1;
    }
    const auto longest =
        std::max_element(steps.begin(), steps.end(),
                         [](const Step& a, const Step& b) { return a.duration < b.duration; });
    qint64 latest = 0;
    for (size_t k = 0; k < steps.size(); ++k)
        latest = std::max(latest, steps[k].start - qint64(k + 1) * kInterval);
    const double firstToEnd = double(steps.back().start - steps.front().start) / 1000;

    std::printf("prefetch %s; %d pictures at %.1f s; %d found decoded ahead; %d beeps\n",
                prefetch ? "on" : "off", count, kInterval / 1000.0, hits, beeps->count);
    std::printf("first picture to end step: %.3f s against %d.000 s\n", firstToEnd, count);
    std::printf("Start to end step:        %.3f s against %d.000 s\n",
                double(steps.back().start) / 1000, count + 1);
    std::printf("longest step:             %lld ms (step %ld)\n", longest->duration,
                long(longest - steps.begin()) + 1);
    std::printf("latest step start:        %lld ms after its deadline\n", latest);
    return 0;
}
