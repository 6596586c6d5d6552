#pragma once
// The peak memory of this program and its decoding workers together, for the benchmarks that
// run one case in a child process of its own: the program's VmHWM, and the workers' taken by a
// thread that reads the VmHWM of every child process every 5 ms. A worker that has
// used up half its processor time retires after its answer and a fresh one takes over, so the
// workers' figure is the highest sum over the workers alive at one time; a retiring worker's
// last few milliseconds may be missed. The program's and the workers' peaks may have come at
// different times: their sum is an upper bound.

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "pictures/worker/worker_pool.h"

namespace quorvane::bench {

// The VmHWM of a process in KiB; 0 when it has gone.
inline long peakKiBOf(const QString& pid) {
    QFile status("/proc/" + pid + "/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The process ids of this process's children.
inline std::vector<QString> childPids() {
    const QByteArray self = QByteArray::number(getpid());
    std::vector<QString> pids;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit()) continue;
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self) pids.push_back(pid);
    }
    return pids;
}

// Waits (up to 5 s) until every worker has started and its peak has stayed the same for 200 ms.
inline void waitForWorkers() {
    long before = -1;
    for (int round = 0; round < 50; ++round) {
        long sum = 0;
        bool all = true;
        for (pid_t pid : worker_pool::workerPids()) {
            const long peak = pid > 0 ? peakKiBOf(QString::number(pid)) : 0;
            all = all && peak > 0;
            sum += peak;
        }
        if (all && sum == before) return;
        before = all ? sum : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

class ProcessPeaks {
public:
    ProcessPeaks() : sampler_([this] { sample(); }) {}
    ~ProcessPeaks() { stop(); }
    ProcessPeaks(const ProcessPeaks&) = delete;
    ProcessPeaks& operator=(const ProcessPeaks&) = delete;

    // Ends the sampling; the workers still running are read once more.
    void stop() {
        if (!sampler_.joinable()) return;
        running_ = false;
        sampler_.join();
        long sum = 0;
        for (pid_t pid : worker_pool::workerPids())
            if (pid > 0) sum += peakKiBOf(QString::number(pid));
        workers_ = std::max(workers_.load(), sum);
    }

    long programKiB() const { return peakKiBOf("self"); }
    long workersKiB() const { return workers_; }

private:
    // Every 5 ms the known workers; every 100 ms a look for new ones.
    void sample() {
        std::vector<QString> pids;
        for (int round = 0; running_; ++round) {
            if (round % 20 == 0) pids = childPids();
            long sum = 0;
            for (const QString& pid : pids) sum += peakKiBOf(pid);
            workers_ = std::max(workers_.load(), sum);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<bool> running_{true};
    std::atomic<long> workers_{0};
    std::thread sampler_;
};

}  // namespace quorvane::bench
