#pragma once
// Runs for the benchmarks that measure each case in a child process of its own: a peer tool
// run as a child with its time and peak memory, this program run as a child for one
// measurement with its result line read back, and the medians of such runs.
//
// A child that measures prints one line "result OK MS PEAK_KIB" (printResult); the parent reads
// it with runSelf. A peer's peak comes from wait4(), which also counts the memory the child had
// before exec: run the peer from a small process started before anything else (peerChild in a
// child that has done nothing yet), so that this is little.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvane::bench {

struct Run {
    bool ok = false;
    double ms = 0;
    double peakMB = 0;
};

struct Figures {
    bool ok = true;
    double seconds = 0, peakMB = 0;  // medians
};

// Waits (up to 5 s) until every decoding worker has a process.
void waitForWorkersStarted();

// The line a measuring child prints for its parent.
void printResult(bool ok, double ms, long peakKiB);

// Where a fit child shows the picture: the Image control's size and the box's, in twips.
struct FitInto {
    QSize image;
    double boxWidth = 0, boxHeight = 0;
    bool stretch = false;     // the Image control's Stretch
    bool needPixels = false;  // shown only when the Image control holds pixels
};

// In the child: starts the workers and waits for them, times FitPicture as the windows call it
// and prints its result line, the peak over the program and its workers (process_peaks.h).
int fitChild(const QString& path, const FitInto& into);

struct CommandRun {
    bool waited = false;  // it was forked and waited for
    bool ok = false;      // and exited with 0
    double ms = 0;        // from before the fork until it was waited for
    long peakKiB = 0;
};

// Forks, runs command (the program and its arguments) and waits for it; quiet sends its
// standard output to /dev/null.
CommandRun runCommand(const std::vector<std::string>& command, bool quiet = false);

// In a small child: runs the command and prints its result line. Returns the child's status.
int peerChild(const std::vector<std::string>& command, bool quiet = false);

// This program run with arguments until it ends (timeoutMs < 0: however long it takes); its
// standard output, its standard error going to this program's.
QByteArray selfOutput(
    const QStringList& arguments, int timeoutMs = -1,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// This program run with arguments; its result line read.
Run runSelf(const QStringList& arguments);

// The median of values (0 when there are none).
double median(std::vector<double> values);

// The medians of runs; ok when every run was.
Figures medians(const std::vector<Run>& runs);

}  // namespace quorvane::bench
