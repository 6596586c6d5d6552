// The thumbnail loader: thumbnails come at their square's size in device pixels, upright, and
// work no longer asked for is dropped before it starts, while decodes under way finish.
#include "overview/thumbnail_loader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "support/pictures.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

namespace quorvane {
namespace {

using testing::waitUntil;

class ThumbnailLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int i = 0; i < 12; ++i)
            testing::writePicture(dir.filePath(QString("%1.png").arg(i)), 400, 300, Qt::red);
        ThumbnailLoader::setBeforeDecode([this](const QString& path) {
            std::unique_lock lock(mutex);
            decoded << path;
            released.wait(lock, [this] { return !holding; });
        });
        QObject::connect(&loader, &ThumbnailLoader::ready,
                         [this](const QString& path, int side, const QImage& image) {
                             arrived << path;
                             sizes << image.size();
                             EXPECT_EQ(side, 160);
                         });
    }
    void TearDown() override {
        release();
        ThumbnailLoader::setBeforeDecode(nullptr);
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
    std::vector<ThumbnailLoader::Job> jobs(int from, int to, qreal ratio = 1) {
        std::vector<ThumbnailLoader::Job> all;
        for (int i = from; i < to; ++i)
            all.push_back({dir.filePath(QString("%1.png").arg(i)), 160, ratio});
        return all;
    }
    int decodedCount() {
        std::lock_guard lock(mutex);
        return int(decoded.size());
    }

    QTemporaryDir dir;
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    QStringList decoded, arrived;
    QList<QSize> sizes;
    ThumbnailLoader loader;
};

TEST_F(ThumbnailLoaderTest, WorkNoLongerAskedForIsDroppedBeforeItStarts) {
    loader.want(jobs(0, 10));
    // Both loader threads hold in their first decode; eight wait in the queue.
    ASSERT_TRUE(waitUntil([&] { return decodedCount() == 2; }, 10000));
    loader.want(jobs(10, 12));  // scrolled on: 2 to 9 are no longer wanted
    release();
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == 4; }, 10000));
    QTest::qWait(200);
    QStringList expected{dir.filePath("0.png"), dir.filePath("1.png"), dir.filePath("10.png"),
                         dir.filePath("11.png")};
    std::lock_guard lock(mutex);
    QStringList got = decoded;
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(arrived.size(), 4);
}

TEST_F(ThumbnailLoaderTest, ThumbnailsFitTheirSquareInDevicePixels) {
    release();
    loader.want(jobs(0, 1, 2.0));
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == 1; }, 10000));
    EXPECT_EQ(sizes.front(), QSize(320, 240));  // 400 x 300 into 160 logical pixels at 2x
}

}  // namespace
}  // namespace quorvane
