/*
 * Drives child processes that decode pictures and turns their tab-separated output into results by
 * path. The outer loop hands each child a slice of the list and moves on by the number of files
 * settled, so after a crash or hang a new child starts just behind the file at fault. A child
 * announces a file before its result, and an announcement left open tells which file to blame when
 * the output stops.
 */
#include "pictures/probe_runner.h"

#include <QProcess>

namespace quorvane::testing {

namespace {

// "640x480" gives 640 by 480; text without exactly one x gives an invalid size.
QSize parseSize(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// Runs one child over files from `first` on; returns how many files it finished or gave up on.
qsizetype runBatch(const QString& folder, const QStringList& files, qsizetype first, int batchSize,
                   int budgetMs, const QStringList& options, QHash<QString, ProbeResult>& results) {
    const QStringList batch = files.mid(first, batchSize);
    QProcess child;
    child.setWorkingDirectory(folder);
    child.setStandardErrorFile(QProcess::nullDevice());  // decoder warnings
    child.start(QStringLiteral(QUORVANE_BINARY_DIR "/picture-probe"), options + batch);
    // With no child to run, the whole batch is passed over so that the caller's loop still ends;
    // its files get no entry in the results.
    if (!child.waitForStarted()) return batch.size();

    qsizetype done = 0;
    QString current;  // started, no result yet
    bool hung = false;
    for (;;) {
        // Buffered lines are used up before the state is looked at, so results written just before
        // a crash still count.
        if (!child.canReadLine()) {
            if (child.state() == QProcess::NotRunning) break;
            // The wait also returns false when the child exits, hence the second look at the
            // state. The budget starts anew with each wait, so it limits silence, not the batch's
            // total time.
            if (!child.waitForReadyRead(budgetMs) && child.state() != QProcess::NotRunning) {
                hung = true;
                child.kill();
                child.waitForFinished();
                break;
            }
            continue;
        }
        const QList<QByteArray> fields = child.readLine().trimmed().split('\t');
        if (fields.size() == 2 && fields[0] == "start") {
            current = QString::fromLocal8Bit(fields[1]);
            continue;
        }
        if (fields.size() != 5) continue;
        ProbeResult result;
        result.kind = fields[1] == "load" ? ProbeResult::Loaded : ProbeResult::Failed;
        if (result.kind == ProbeResult::Loaded) {
            result.size = parseSize(fields[2]);
            result.pixels = parseSize(fields[3]);
        } else {
            result.error = fields[2].toInt();
        }
        result.peakRssKiB = fields[4].toLong();
        results.insert(QString::fromLocal8Bit(fields[0]), result);
        current.clear();
        ++done;
    }
    child.waitForFinished();
    // After 37 results and one more start line, the 38th file is recorded here and 38 is returned,
    // so the next child begins at the 39th.
    if (!current.isEmpty()) {
        ProbeResult result;
        result.kind = hung ? ProbeResult::Hung : ProbeResult::Crashed;
        results.insert(current, result);
        ++done;
    }
    // A child that died before it started a file gives no progress; skip the batch's next file.
    return std::max<qsizetype>(done, 1);
}

}  // namespace

const char* kindName(ProbeResult::Kind kind) {
    switch (kind) {
        case ProbeResult::Loaded:
            return "loaded";
        case ProbeResult::Failed:
            return "failed";
        case ProbeResult::Crashed:
            return "crashed";
        case ProbeResult::Hung:
            return "hung";
    }
    return "?";
}

QHash<QString, ProbeResult> probePictures(const QString& folder, const QStringList& files,
                                          int batchSize, int budgetMs, const QStringList& options) {
    QHash<QString, ProbeResult> results;
    for (qsizetype next = 0; next < files.size();)
        next += runBatch(folder, files, next, batchSize, budgetMs, options, results);
    return results;
}

}  // namespace quorvane::testing
