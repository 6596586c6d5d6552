#include "pictures/core/head_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>

namespace quorvane::pictures {
namespace {

// Reads through the cache give the file's bytes wherever they start and however far they go,
// across the end of the head too, for files shorter and longer than the head.
TEST(HeadCache, ReadsGiveTheFilesBytesFromAnyPositionAcrossTheHeadsEnd) {
    for (const qint64 length : {qint64(0), qint64(100), HeadCache::kHeadBytes,
                                HeadCache::kHeadBytes + 1, 3 * HeadCache::kHeadBytes + 17}) {
        SCOPED_TRACE(length);
        QByteArray bytes(length, Qt::Uninitialized);
        for (qint64 i = 0; i < length; ++i) bytes[i] = char(i * 7 + i / 251);
        QBuffer file(&bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        HeadCache cache(file);
        EXPECT_EQ(cache.size(), length);
        EXPECT_EQ(cache.readAll(), bytes);

        QRandomGenerator random(42);
        for (int i = 0; i < 200; ++i) {
            const qint64 at = length ? random.bounded(length) : 0;
            const qint64 count = random.bounded(2 * int(HeadCache::kHeadBytes));
            ASSERT_TRUE(cache.seek(at));
            ASSERT_EQ(cache.read(count), bytes.mid(at, count)) << at << " + " << count;
        }
        // Byte by byte over the head's end, as the JPEG marker walk reads.
        if (length > HeadCache::kHeadBytes) {
            ASSERT_TRUE(cache.seek(HeadCache::kHeadBytes - 2));
            for (qint64 at = HeadCache::kHeadBytes - 2; at < length; ++at) {
                char c = 0;
                ASSERT_TRUE(cache.getChar(&c));
                EXPECT_EQ(c, bytes[at]);
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::pictures
