#pragma once
// The peak memory of the process, for the measurements that run a picture in a child process.

#include <QByteArray>
#include <QFile>

namespace quorvane::testing {

// The peak resident memory of this process image in KiB, or -1. Not getrusage(): after fork
// and exec its ru_maxrss starts from the parent's peak.
inline long peakRssKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace quorvane::testing
