/*
 * Measures work in child processes and passes each result back to the parent as one line of text.
 * In a child, fitChild times a picture fit and peerChild times an outside command through
 * runCommand; both finish with printResult. In the parent, runSelf starts this program through
 * selfOutput, parses that line into a Run, and medians condenses several runs. The printed format
 * and the parser's must change together.
 */
#include "child_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "pictures/worker/worker_pool.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "process_peaks.h"
#include "viewer/view/fit_picture.h"

namespace quorvane::bench {

void waitForWorkersStarted() {
    // An empty pid list counts as up, so the wait then ends at once.
    const auto up = [] {
        const std::vector<pid_t> pids = worker_pool::workerPids();
        return std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return pid > 0; });
    };
    for (int i = 0; i < 500 && !up(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void printResult(bool ok, double ms, long peakKiB) {
    std::printf("result %d %.1f %ld\n", ok ? 1 : 0, ms, peakKiB);
}

int fitChild(const QString& path, const FitInto& into) {
    worker_pool::start();
    waitForWorkersStarted();
    ProcessPeaks peaks;
    QWidget window;
    PictureBox box(&window);
    box.hide();
    ImageControl image(&window);
    image.resize(into.image);
    if (into.stretch) image.setStretch(true);
    QElapsedTimer clock;
    clock.start();
    bool shown = true;
    try {
        FitPicture(path, box, image, into.boxWidth, into.boxHeight);
    } catch (const VbError&) {
        // A failed fit still prints a line, with 0 as its first number, and the child exits with
        // 0: the parent learns of the failure from the line.
        shown = false;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    peaks.stop();
    if (into.needPixels) shown = shown && !image.picture().pixels.isNull();
    printResult(shown, ms, peaks.programKiB() + peaks.workersKiB());
    return 0;
}

CommandRun runCommand(const std::vector<std::string>& command, bool quiet) {
    std::vector<char*> argv;
    // The pointers borrow from command's strings, which must stay unchanged until the exec.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    CommandRun run;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();  // not vfork: exec keeps the peak of the memory it replaces
    if (pid == 0) {
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        execvp(argv[0], argv.data());
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; 127 makes ok false while waited is true.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.waited = true;
    // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
    run.ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

int peerChild(const std::vector<std::string>& command, bool quiet) {
    const CommandRun run = runCommand(command, quiet);
    if (!run.waited) return 1;
    printResult(run.ok, run.ms, run.peakKiB);
    return 0;
}

QByteArray selfOutput(const QStringList& arguments, int timeoutMs,
                      const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(timeoutMs);
    return child.readAllStandardOutput();
}

Run runSelf(const QStringList& arguments) {
    const QByteArray out = selfOutput(arguments);
    Run run;
    int ok = 0;
    long kib = 0;
    // Matches from the first byte, so other output ahead of the line leaves ok false.
    if (std::sscanf(out.constData(), "result %d %lf %ld", &ok, &run.ms, &kib) == 3) {
        run.ok = ok != 0;
        run.peakMB = kib / 1024.0;
    }
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // With an even count this is the upper middle value: 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}

Figures medians(const std::vector<Run>& runs) {
    Figures f;
    std::vector<double> ms, mb;
    for (const Run& run : runs) {
        // One failed run clears ok, yet its figures still enter the medians; with no runs ok stays
        // true.
        f.ok = f.ok && run.ok;
        ms.push_back(run.ms);
        mb.push_back(run.peakMB);
    }
    if (!runs.empty()) f.seconds = median(ms) / 1e3, f.peakMB = median(mb);
    return f;
}

}  // namespace quorvane::bench
