#pragma once
// Runs the picture-probe helper over files in child processes, in batches, with a time budget per
// file, so that a crash or hang on one file is reported for that file and the rest still run.

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quorvane::testing {

struct ProbeResult {
    enum Kind { Loaded, Failed, Crashed, Hung };
    Kind kind = Crashed;
    QSize size;           // the picture's size (loaded)
    QSize pixels;         // the decoded pixels (loaded)
    int error = 0;        // the error number (failed)
    long peakRssKiB = 0;  // the child's peak RSS after this file
};

const char* kindName(ProbeResult::Kind kind);

// Probes the files (paths relative to `folder`), each within `budgetMs`; results by path.
// `options` go first on the probe's command line ("--within WxH": the full view's fit).
QHash<QString, ProbeResult> probePictures(const QString& folder, const QStringList& files,
                                          int batchSize = 100, int budgetMs = 10000,
                                          const QStringList& options = {});

}  // namespace quorvane::testing
