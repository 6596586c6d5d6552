// The real program with every decode held for QUORVANE_HELD_DECODE_MS (default 8000) before it
// starts, for end-to-end runs of a long decode: the windows must go on painting, and Esc must
// abandon the wait. With QUORVANE_THUMBNAIL_LOG set, the path of every picture the overview has
// the workers decode is appended to that file, one a line, for runs that count them.
#include <QFile>
#include <QtGlobal>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/program.h"
#include "overview/thumbnail_loader.h"
#include "pictures/worker/worker_pool.h"

int main(int argc, char** argv) {
    const int held = qEnvironmentVariableIsSet("QUORVANE_HELD_DECODE_MS")
                         ? qEnvironmentVariableIntValue("QUORVANE_HELD_DECODE_MS")
                         : 8000;
    if (held > 0)
        quorvane::worker_pool::setBeforeDecode(
            [held] { std::this_thread::sleep_for(std::chrono::milliseconds(held)); });
    if (const QString log = qEnvironmentVariable("QUORVANE_THUMBNAIL_LOG"); !log.isEmpty()) {
        quorvane::ThumbnailLoader::setBeforeDecode([log](const QString& path) {
            static std::mutex turn;
            std::lock_guard lock(turn);
            QFile file(log);
            if (file.open(QIODevice::Append)) file.write(path.toUtf8() + '\n');
        });
    }
    return quorvane::runProgram(argc, argv);
}
