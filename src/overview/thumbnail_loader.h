#pragma once
// Thumbnails decoded in the decoding workers, two at a time (one for each worker), in the order
// last asked for. Each picture is opened (upright by EXIF) and decoded at the size its thumbnail
// is shown at, as the main window's fit is: colour-managed, the first frame of an animation.
// A new request replaces the queue: what is no longer asked for is dropped before it starts,
// and a decode under way goes on (its thumbnail is kept). A file that cannot be shown comes back
// as a null image. A valid thumbnail of the freedesktop shared cache at least as large as needed
// is decoded in place of the picture (the cache is never written).

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    struct Job {
        QString path;
        int side = 0;          // the square it is shown in, logical pixels
        qreal pixelRatio = 1;  // device pixels per logical pixel
    };

    ThumbnailLoader();
    ~ThumbnailLoader() override;

    // The thumbnails wanted now, the first first.
    void want(std::vector<Job> jobs);

    // Called on a loader thread before each decode a worker is asked for, with the file's path:
    // a seam for test programs, which count the decodes with it. None by default.
    static void setBeforeDecode(std::function<void(const QString&)> hook);

signals:
    // On the thread the loader lives on: the thumbnail of path for side (null: cannot be shown).
    void ready(const QString& path, int side, const QImage& image);

private:
    void run();
    QImage decode(const Job& job);
    // The thumbnail from the shared cache when a valid one is large enough, else null.
    QImage fromSharedCache(const Job& job);
    // The picture at path decoded for job; null when it is smaller than atLeast on both sides.
    QImage decodeAt(const QString& path, const Job& job, int atLeast);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::atomic<bool> ending_ = false;
    QString cacheFolder_;
    std::vector<std::thread> threads_;
};

}  // namespace quorvane
