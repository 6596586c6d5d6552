// A long slideshow at the shortest pace over a mixed list: good pictures of several formats,
// broken files, missing paths, and in every second pass empty entries. The steps are driven
// by calling the step handler directly, the end message answered by the test platform. Every
// pass must leave the program as it found it: no window left behind, and no growth of the live
// heap once the first passes have filled Qt's one-time caches (measured in the normal build).
// Run under the sanitizer build, the same test fails on any leak, overflow or use after free.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QThreadPool>
#include <cstdio>

#include "slideshow_fixture.h"
#include "support/sanitizers.h"
#include "viewer/view/animation_player.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

// Bytes of the heap in use (glibc's allocator; under AddressSanitizer its own allocator serves
// the program, and its counters, summed from the threads without a lock, are not exact enough).
qint64 liveHeapBytes() { return qint64(mallinfo2().uordblks); }

class SlideshowSoak : public SlideshowTest {
protected:
    void SetUp() override {
        SlideshowTest::SetUp();
        using testing::makeTestImage;
        using testing::writePicture;
        const QString d = dir.path() + '/';
        ASSERT_TRUE(writePicture(d + "gross.jpg", makeTestImage({2400, 1600}), "jpg"));
        ASSERT_TRUE(
            writePicture(d + "progressiv.jpg", makeTestImage({1200, 1800}), "jpg", 85, true));
        ASSERT_TRUE(writePicture(d + "klein.png", makeTestImage({320, 200}), "png"));
        ASSERT_TRUE(writePicture(d + "bild.bmp", makeTestImage({640, 480}), "bmp"));
        const QByteArray jpeg = [&] {
            QFile f(d + "gross.jpg");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(jpeg.isEmpty());
        file("abgeschnitten.jpg", jpeg.left(jpeg.size() / 3));
        file("text.jpg", "kein Bild\r\n");
        file("leer.gif", "");
        file("kopf.jpg", jpeg.left(600));  // header only
        ASSERT_TRUE(QDir(d).mkdir("ordner.jpg"));
        // An animation of two frames: a red picture, then a blue patch over it.
        animation =
            file("bewegt.gif",
                 testing::gifBytes({320, 240}, {{{0, 0, 320, 240}, 2}, {{80, 60, 160, 120}, 3}}));
        ASSERT_FALSE(animation.isEmpty());
        QImageReader reader(animation);
        ASSERT_EQ(reader.imageCount(), 2) << "the animated GIF is no animation";
        ASSERT_FALSE(reader.read().isNull()) << qPrintable(reader.errorString());

        list = {d + "gross.jpg", d + "abgeschnitten.jpg", d + "klein.png", d + "fehlt.jpg",
                d + "text.jpg",  d + "progressiv.jpg",    d + "leer.gif",  d + "gibt/es/nicht.bmp",
                d + "bild.bmp",  d + "ordner.jpg",        d + "kopf.jpg",  animation,
                d + "gross.jpg"};
        // The second list ends early at an empty entry; what follows it is never shown.
        withEmpty = list;
        withEmpty.insert(4, QString());
        withEmpty.insert(8, QString());
    }

    // Runs one slideshow from Start to its end message; returns the number of steps. Between
    // two steps events are processed as the event loop would; should the real timer step in
    // as well, that is one more step like any other, so the steps are counted by SlideIndex.
    int runOnePass(const QStringList& entries) {
        setEntries(entries);
        const qsizetype messages = app.boxes->shown.size();
        form4().Command2_Click();
        for (int calls = 0; app.boxes->shown.size() == messages && calls < 100; ++calls) {
            form4().Timer1_Timer();
            testing::flushDeletes();
        }
        QThreadPool::globalInstance()->waitForDone();  // the prefetch of the next entry
        // A batch of the animation's frames may still be on its way.
        while (animation_player::requestsUnderWay() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        testing::flushDeletes();
        return app.ctx->SlideIndex;
    }

    QString animation;
    QStringList list, withEmpty;
};

TEST_F(SlideshowSoak, ThreeHundredStepsOverGoodBrokenMissingAndEmptyEntriesLeaveNothingBehind) {
    form4().Slider1->setValue(form4().Slider1->minimum());  // the shortest pace
    ASSERT_EQ(form4().Slider1->Value(), 1000);

    struct Pass {
        qint64 heap;
        qsizetype widgets;
    };
    QList<Pass> passes;
    int steps = 0;
    for (int pass = 0; steps < 300; ++pass) {
        const bool second = pass % 2 == 1;
        const int stepsInPass = runOnePass(second ? withEmpty : list);
        // Every entry up to the end (the list's end or its first empty entry), then the end step.
        ASSERT_EQ(stepsInPass, second ? 5 : list.size() + 1) << "pass " << pass;
        ASSERT_EQ(form3(), nullptr) << "the end step closes the full view";
        EXPECT_EQ(form4().ProgressBar1->Value(), 0);
        EXPECT_TRUE(form1().Tag.isEmpty());
        steps += stepsInPass;
        passes.append({liveHeapBytes(), QApplication::allWidgets().size()});
    }

    EXPECT_GT(app.beeper->count, 0) << "broken and missing entries beep";
    std::printf("%d steps in %lld passes", steps, qlonglong(passes.size()));
    if (!testing::kAddressSanitizer) {
        std::printf("; live heap after each pass (KiB):");
        for (const Pass& p : passes) std::printf(" %lld", p.heap / 1024);
    }
    std::printf("\n");

    // The first three passes warm up Qt's caches (image plugins, fonts, the full view's first
    // build).
    const Pass& warm = passes[2];
    for (qsizetype i = 3; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].widgets, warm.widgets) << "widgets left behind after pass " << i;
        if (!testing::kAddressSanitizer)  // the sanitizer build checks for leaks instead
            EXPECT_LE(passes[i].heap - warm.heap, 64 * 1024) << "live heap grew by pass " << i;
    }
}

}  // namespace
}  // namespace quorvane
