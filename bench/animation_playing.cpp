// Animations playing in the real main window on the offscreen platform:
//   - memory: a 1000-frame 1920 x 1080 GIF and a 300-frame 1920 x 1080 animated WebP playing,
//     too many frames at the shown size to keep, so they come decoded ahead in batches; the peak
//     memory of the program and its decoding workers beside the same program showing a
//     640 x 480 JPEG (target: <= +40 MB);
//   - processor: the GIF playing for 10 s, processor seconds per second of play over the
//     program and its workers, beside gdk-pixbuf's animation iterator composing the same
//     frames at full size for 10 s of play (a peer for the measurement only; target: <= 0.5x);
//   - first frame: from the step to the picture painted, the GIF's first frame beside the same
//     picture saved as a single-frame GIF, median of several runs (target: <= 1.1x).
// Each case runs in a child process of its own (this program with --play=FILE, --pixbuf=FILE or
// --first-frame=...), so that peaks do not mix. Each picture lies in a folder of its own, so no
// neighbour is decoded ahead.
//
//   bench_animation_playing [--seconds=S] [--runs=N] [--dir=FOLDER]
//     S: seconds each animation plays (default 10); N: first-frame runs (default 21);
//     FOLDER: keep the generated animations there for the next run.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "animated_pictures.h"
#include "app/windows.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/platform.h"
#include "viewer/browse/browsing.h"
#include "viewer/form1.h"
#include "viewer/view/picture_cache.h"

namespace {

using namespace quorvane;

constexpr int kGifFrames = 1000, kWebpFrames = 300;
constexpr int kDelayMs = 40;  // 25 frames a second

// ---- Memory and processor time of processes, from /proc ----

// A field of /proc/PID/status in KiB (VmHWM: the peak resident memory), or -1.
long statusKiB(pid_t pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// utime + stime of a process, all its threads, in clock ticks; -1 when it is gone.
long cpuTicks(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces; the fields after it are numbered from 3.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// The program and its workers, sampled while they run. A worker that retires and is replaced
// leaves its slot to the new one: a slot's peak is the larger of theirs, and its processor time
// the sum.
class Usage {
public:
    void sample() {
        std::vector<pid_t> pids{getpid()};
        for (pid_t pid : worker_pool::workerPids()) pids.push_back(pid);
        for (size_t slot = 0; slot < pids.size(); ++slot) {
            const pid_t pid = pids[slot];
            if (pid <= 0) continue;
            const long peak = statusKiB(pid, "VmHWM:"), ticks = cpuTicks(pid);
            if (peak < 0 || ticks < 0) continue;
            Process& p =
                processes_.try_emplace(pid, Process{slot, measuring_ ? 0 : ticks}).first->second;
            p.peakKiB = std::max(p.peakKiB, peak);
            p.lastTicks = ticks;
        }
    }
    // Processor time counts from here: what the processes seen so far took before is left out.
    void startMeasuring() {
        sample();
        measuring_ = true;
        for (auto& [pid, p] : processes_) p.firstTicks = p.lastTicks;
    }
    // The peak of each slot: the program, then each worker.
    std::map<size_t, long> peaksKiB() const {
        std::map<size_t, long> bySlot;
        for (const auto& [pid, p] : processes_)
            bySlot[p.slot] = std::max(bySlot[p.slot], p.peakKiB);
        return bySlot;
    }
    long peakKiB() const {
        long total = 0;
        for (const auto& [slot, peak] : peaksKiB()) total += peak;
        return total;
    }
    double cpuSeconds() const {
        long ticks = 0;
        for (const auto& [pid, p] : processes_) ticks += p.lastTicks - p.firstTicks;
        return double(ticks) / double(sysconf(_SC_CLK_TCK));
    }
    int processes() const { return int(processes_.size()); }

private:
    struct Process {
        size_t slot = 0;
        long firstTicks = 0;
        long peakKiB = 0;
        long lastTicks = 0;
    };
    std::map<pid_t, Process> processes_;
    bool measuring_ = false;
};

// ---- The main window ----

// Counts Image1's paints and the animation's frames they showed (by their time code), and notes
// when it is first painted showing a given picture.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(ImageControl& image) : image_(image) { image.installEventFilter(this); }
    // Runs events until Image1 was painted with path; the milliseconds since `since` started.
    double waitFor(const QString& path, const QElapsedTimer& since) {
        expected_ = path;
        paintedAt_ = -1;
        since_ = &since;
        while (paintedAt_ < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        since_ = nullptr;
        return paintedAt_;
    }
    int paints() const { return paints_; }
    // The frames painted since the last call, and the furthest of them.
    void countFrames() { frames_.clear(); }
    int framesPainted() const { return int(frames_.size()); }
    int furthestFrame() const { return frames_.empty() ? -1 : *frames_.rbegin(); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++paints_;
        if (!image_.picture().pixels.isNull())
            frames_.insert(bench::frameNumber(image_.picture().pixels));
        if (since_ && image_.picture().path == expected_ && paintedAt_ < 0)
            // After the paint itself: the filter sees it first.
            QTimer::singleShot(0, this,
                               [this] { paintedAt_ = double(since_->nsecsElapsed()) / 1e6; });
        return false;
    }

private:
    ImageControl& image_;
    QString expected_;
    double paintedAt_ = -1;
    const QElapsedTimer* since_ = nullptr;
    int paints_ = 0;
    std::set<int> frames_;
};

// Runs events for `ms`, waiting for them without spinning (the time a process takes is measured).
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : double(values[values.size() / 2]);
}

// The program as it starts: its windows, the workers running, the main window on screen.
struct Program {
    std::unique_ptr<Platform> platform = Platform::real({});
    AppContext ctx{*platform};
    Form1* form1 = nullptr;

    Program() {
        registerWindows(ctx);
        worker_pool::start();
        ctx.windows.Show(Form1::kName);
        form1 = &ctx.windows.get<Form1>();
        if (!QTest::qWaitForWindowExposed(form1)) std::fprintf(stderr, "Form1 not exposed\n");
        settle(1000);  // the workers ready and idle
    }
};

// In the child: shows `path` in the main window and lets it play for `seconds`; prints the
// peak memory and the processor time of the program and its workers from the step on.
int playChild(const QString& path, int seconds) {
    Program program;
    PaintWatch paints(*program.form1->Image1);
    Usage usage;
    usage.startMeasuring();
    QElapsedTimer clock;
    clock.start();
    browsing::show(program.ctx, path);
    const int paintsBefore = paints.paints();
    paints.countFrames();
    QTimer sampling;
    QObject::connect(&sampling, &QTimer::timeout, [&usage] { usage.sample(); });
    sampling.start(100);
    settle(int(seconds * 1000 - clock.elapsed()));
    usage.sample();
    for (const auto& [slot, peak] : usage.peaksKiB()) std::printf("peak%zu_kib %ld ", slot, peak);
    std::printf(
        "peak_kib %ld cpu_s %.3f play_s %.3f paints %d frames %d furthest %d processes %d\n",
        usage.peakKiB(), usage.cpuSeconds(), double(clock.nsecsElapsed()) / 1e9,
        paints.paints() - paintsBefore, paints.framesPainted(), paints.furthestFrame(),
        usage.processes());
    return 0;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// In the child: gdk-pixbuf loads the animation and its iterator goes through `seconds` of play,
// frame by frame at each frame's delay, each composed at full size; prints its processor time.
// The iterator is given the times at which the frames are due rather than waiting for them.
int pixbufChild(const QString& path, int seconds) {
    const double start = processCpuSeconds();
    GError* error = nullptr;
    GdkPixbufAnimation* animation =
        gdk_pixbuf_animation_new_from_file(QFile::encodeName(path).constData(), &error);
    if (!animation) {
        std::fprintf(stderr, "gdk-pixbuf: %s\n", error ? error->message : "failed");
        return 1;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal now{1000000, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &now);
    const double loaded = processCpuSeconds();
    qint64 playedMs = 0;
    int frames = 0;
    unsigned sum = 0;
    while (playedMs < seconds * 1000LL) {
        GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter);
        if (!frame) break;
        // A pixel from the middle, so that the frame is surely made.
        const guchar* pixels = gdk_pixbuf_read_pixels(frame);
        sum += pixels[size_t(gdk_pixbuf_get_rowstride(frame)) *
                      size_t(gdk_pixbuf_get_height(frame) / 2)];
        ++frames;
        const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
        if (delay <= 0) break;
        playedMs += delay;
        g_time_val_add(&now, glong(delay) * 1000);
        gdk_pixbuf_animation_iter_advance(iter, &now);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    const double end = processCpuSeconds();
    g_object_unref(iter);
    g_object_unref(animation);
    std::printf("cpu_s %.3f load_cpu_s %.3f play_s %.3f frames %d peak_kib %ld check %u\n",
                end - start, loaded - start, double(playedMs) / 1000, frames,
                statusKiB(getpid(), "VmHWM:"), sum);
    return 0;
}

// In the child: shows the neutral picture, then the animated GIF and the still one in turn,
// `runs` times over; prints for each the median and the extremes of the milliseconds from the
// step to Image1 painted with it.
int firstFrameChild(const QString& animated, const QString& still, const QString& neutral,
                    int runs) {
    Program program;
    picture_cache::setEnabled(false);  // every step decodes
    PaintWatch paints(*program.form1->Image1);
    const QString pictures[] = {animated, still};
    std::vector<double> times[2];
    QElapsedTimer clock;
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            const int at = (i + run) % 2;  // each goes first in turn
            // Away from it, until an animation before has stopped and its worker is idle.
            browsing::show(program.ctx, neutral);
            settle(700);
            clock.start();
            browsing::show(program.ctx, pictures[at]);
            times[at].push_back(paints.waitFor(pictures[at], clock));
        }
    }
    const char* names[] = {"animated", "still"};
    for (int i = 0; i < 2; ++i)
        std::printf("%s_ms %.2f %s_min %.2f %s_max %.2f ", names[i], median(times[i]), names[i],
                    *std::min_element(times[i].begin(), times[i].end()), names[i],
                    *std::max_element(times[i].begin(), times[i].end()));
    std::printf("\n");
    return 0;
}

// ---- The parent ----

// Runs this program with `arguments`; the numbers after the words of its last line of output.
std::map<QByteArray, double> runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(600000);
    std::map<QByteArray, double> values;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> words = lines.last().simplified().split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) values[words[i]] = words[i + 1].toDouble();
    if (child.exitCode() != 0 || values.empty())
        std::fprintf(stderr, "child %s failed\n", qPrintable(arguments.join(' ')));
    return values;
}

QString makeFixture(const QString& folder, const QString& name, bool (*write)(const QString&)) {
    QDir().mkpath(folder);
    QString path = QDir(folder).filePath(name);
    if (QFile::exists(path)) return path;
    std::printf("making %s ...\n", qPrintable(name));
    std::fflush(stdout);
    if (!write(path + ".part") || !QFile::rename(path + ".part", path))
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
    return path;
}

bool writeJpeg(const QString& path) {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 479, (x + y) % 256));
    return image.save(path, "JPG", 90);
}

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    for (const QString& arg : args)
        if (arg.startsWith(name + '=')) return arg.mid(name.size() + 1);
    return fallback;
}

int parent(const QStringList& args) {
    const int seconds = option(args, "--seconds", "10").toInt();
    const int runs = option(args, "--runs", "21").toInt();
    QTemporaryDir temporary;
    const QString dir = option(args, "--dir", temporary.path());
    const QString gif = makeFixture(dir + "/gif", "animation.gif", [](const QString& path) {
        return bench::writeAnimatedGif(path, bench::kAnimationSize, kGifFrames, kDelayMs / 10);
    });
    const QString webp = makeFixture(dir + "/webp", "animation.webp", [](const QString& path) {
        return bench::writeAnimatedWebp(path, bench::kAnimationSize, kWebpFrames, kDelayMs);
    });
    const QString still = makeFixture(dir + "/still", "first-frame.gif", [](const QString& path) {
        return bench::writeAnimatedGif(path, bench::kAnimationSize, 1, kDelayMs / 10);
    });
    const QString jpeg = makeFixture(dir + "/jpeg", "640x480.jpg", writeJpeg);
    const QString playSeconds = "--seconds=" + QString::number(seconds);

    std::printf("\nplaying %d s in the main window, program and workers (offscreen platform)\n",
                seconds);
    auto play = [&](const QString& path) { return runChild({"--play=" + path, playSeconds}); };
    auto jpegRun = play(jpeg), gifRun = play(gif), webpRun = play(webp);
    const double base = jpegRun["peak_kib"] / 1024;
    const int due = seconds * 1000 / kDelayMs;
    std::printf("  %-34s %8s %11s %14s %14s\n", "picture", "peak MB", "above JPEG", "target",
                "frames shown");
    std::printf("  %-34s %8.1f\n", "640 x 480 JPEG, still", base);
    const struct {
        const char* name;
        std::map<QByteArray, double>& run;
    } animations[] = {{"GIF, 1000 frames of 1920 x 1080", gifRun},
                      {"WebP, 300 frames of 1920 x 1080", webpRun}};
    for (const auto& a : animations) {
        const double above = a.run["peak_kib"] / 1024 - base;
        std::printf("  %-34s %8.1f %+10.1f  <= +40: %-6s %4.0f, to #%.0f\n", a.name,
                    a.run["peak_kib"] / 1024, above, above <= 40 ? "met" : "MISSED",
                    a.run["frames"], a.run["furthest"]);
        auto slotAbove = [&](const char* key) { return (a.run[key] - jpegRun[key]) / 1024; };
        std::printf("  %-34s (program %+.1f, first worker %+.1f, second worker %+.1f)\n", "",
                    slotAbove("peak0_kib"), slotAbove("peak1_kib"), slotAbove("peak2_kib"));
    }
    std::printf(
        "  (frames shown: distinct frames painted, and the furthest by its number; %d were\n"
        "  due in %d s at %d ms each)\n",
        due, seconds, kDelayMs);

    // Processor time per second of play, and per frame composed: the player composes every
    // frame up to the one it shows, so when it falls behind it composes fewer in the time.
    auto pixbuf = runChild({"--pixbuf=" + gif, playSeconds});
    const double ours = gifRun["cpu_s"] / gifRun["play_s"];
    const double peer = pixbuf["cpu_s"] / pixbuf["play_s"];
    const double oursFrames = gifRun["furthest"] + 1, peerFrames = pixbuf["frames"];
    std::printf("\nprocessor seconds per second of play, the GIF for %d s (per frame composed)\n",
                seconds);
    std::printf(
        "  quorvane, program and workers   %.3f  (%.1f ms: %.2f s over %.1f s, %.0f frames)\n",
        ours, 1000 * gifRun["cpu_s"] / oursFrames, gifRun["cpu_s"], gifRun["play_s"], oursFrames);
    std::printf(
        "  gdk-pixbuf animation iterator   %.3f  (%.1f ms: %.2f s over %.1f s, %.0f frames; "
        "loading %.2f s of it; peak %.0f MB)\n",
        peer, 1000 * pixbuf["cpu_s"] / peerFrames, pixbuf["cpu_s"], pixbuf["play_s"], peerFrames,
        pixbuf["load_cpu_s"], pixbuf["peak_kib"] / 1024);
    const double cpuRatio = peer > 0 ? ours / peer : 0;
    const double frameRatio =
        peer > 0 ? (gifRun["cpu_s"] / oursFrames) / (pixbuf["cpu_s"] / peerFrames) : 0;
    std::printf("  ratio %.2fx per second of play (target <= 0.5x: %s), %.2fx per frame%s\n",
                cpuRatio, cpuRatio <= 0.5 ? "met" : "MISSED", frameRatio,
                oursFrames < 0.95 * due ? "; quorvane fell behind, compare per frame" : "");
    // Loading is part of playing the file for the peer, as opening it is for us; without it,
    // what each frame takes once playing.
    const double peerPlaying = (pixbuf["cpu_s"] - pixbuf["load_cpu_s"]) / pixbuf["play_s"];
    std::printf("  (%.2fx beside gdk-pixbuf without its loading, %.3f s per second of play)\n",
                peerPlaying > 0 ? ours / peerPlaying : 0, peerPlaying);

    auto first = runChild({"--first-frame=" + gif, "--still=" + still, "--neutral=" + jpeg,
                           "--runs=" + QString::number(runs)});
    const double firstRatio = first["still_ms"] > 0 ? first["animated_ms"] / first["still_ms"] : 0;
    std::printf("\nfirst frame painted after the step, median of %d (extremes)\n", runs);
    std::printf("  single-frame GIF, the first frame alone  %6.1f ms  (%.1f..%.1f)\n",
                first["still_ms"], first["still_min"], first["still_max"]);
    std::printf("  the 1000-frame GIF                       %6.1f ms  (%.1f..%.1f)\n",
                first["animated_ms"], first["animated_min"], first["animated_max"]);
    std::printf("  ratio %.2fx (target <= 1.1x: %s)\n", firstRatio,
                firstRatio <= 1.1 ? "met" : "MISSED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded in workers started from this program.
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString playing = option(args, "--play"), pixbuf = option(args, "--pixbuf"),
                  first = option(args, "--first-frame");
    const int seconds = option(args, "--seconds", "10").toInt();
    if (!pixbuf.isEmpty()) return pixbufChild(pixbuf, seconds);
    if (playing.isEmpty() && first.isEmpty()) {
        QCoreApplication app(argc, argv);
        return parent(args);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (!playing.isEmpty()) return playChild(playing, seconds);
    return firstFrameChild(first, option(args, "--still"), option(args, "--neutral"),
                           option(args, "--runs", "21").toInt());
}
