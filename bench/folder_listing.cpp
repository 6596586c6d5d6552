// Listing a folder of 100,000 empty files with picture names until their natural order is known,
// beside `ls -f` on the same folder (directory order, no sorting) in the same run. Target: at
// most twice the time of `ls -f`.
//
//   bench_folder_listing [--benchmark_filter=...]
#include "viewer/browse/folder_listing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "pictures/picture_loader.h"

namespace {

using namespace quorvane;

constexpr int kFiles = 100'000;

// The folder, made once: camera names, numbered names with words and umlauts, some upper case
// extensions, and a few files that are no pictures.
const QString& folder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        const char* patterns[] = {"IMG_%1.jpg",  "DSC%1.JPG",    "Urlaub Österreich %1.png",
                                  "scan-%1.tif", "bild_%1.webp", "notiz %1.txt"};
        for (int i = 0; i < kFiles; ++i) {
            QFile file(dir.filePath(QString::fromUtf8(patterns[i % 6]).arg(i)));
            if (!file.open(QIODevice::WriteOnly)) return false;
        }
        return true;
    }();
    static const QString path = made ? dir.path() : QString();
    return path;
}

void ListAndOrder(benchmark::State& state) {
    const folder_listing::NameFilter filter(picture_loader::fileMasks());
    qsizetype pictures = 0;
    for (auto _ : state) {
        const folder_listing::Listing listing = folder_listing::list(folder(), filter);
        pictures = listing.names.size();
        benchmark::DoNotOptimize(listing.names.constData());
    }
    state.counters["pictures"] = double(pictures);
}

void LsF(benchmark::State& state) {
    for (auto _ : state) {
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start(QStringLiteral("ls"), {QStringLiteral("-f"), QStringLiteral("--"), folder()});
        if (!ls.waitForFinished(-1) || ls.exitCode() != 0) state.SkipWithError("ls -f failed");
    }
}

BENCHMARK(ListAndOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(LsF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (folder().isEmpty()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
