// What a decoder learned of a file is found again for that file alone, and the cache stays
// within its entries and bytes.
#include "pictures/core/learned_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "pictures/core/head_cache.h"
#include "support/test_pictures.h"

namespace quorvane::pictures {
namespace {

class Learned final : public learned_cache::Learned {
public:
    explicit Learned(size_t bytes) : bytes_(bytes) {}
    size_t bytes() const override { return bytes_; }

private:
    size_t bytes_;
};

learned_cache::FileIdentity file(int inode) {
    learned_cache::FileIdentity identity;
    identity.device = 1;
    identity.inode = ino_t(inode);
    identity.size = 1000;
    return identity;
}

TEST(LearnedCache, AFileIsKnownByItsIdentityThroughTheLoadersViewAndNotOnceRewritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("picture");
    ASSERT_TRUE(testing::writeBytes(path, "first"));
    QFile a(path), b(path);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    HeadCache view(b);
    const auto identity = learned_cache::identityOf(a);
    ASSERT_TRUE(identity);
    EXPECT_EQ(learned_cache::identityOf(view), identity);

    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(learned_cache::identityOf(buffer));

    ASSERT_TRUE(testing::writeBytes(path, "other"));  // the same size and inode
    QFile rewritten(path);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_NE(learned_cache::identityOf(rewritten), identity);
}

TEST(LearnedCache, FindsWhatWasKeptForTheSameFileAndKindWithinItsEntriesAndBytes) {
    learned_cache::clear();
    auto kept = std::make_shared<Learned>(100);
    learned_cache::keep(file(1), "png", kept);
    EXPECT_EQ(learned_cache::find(file(1), "png"), kept);
    EXPECT_FALSE(learned_cache::find(file(1), "jpeg"));
    auto changed = file(1);
    changed.modifiedNanoseconds = 1;
    EXPECT_FALSE(learned_cache::find(changed, "png"));
    changed = file(1);
    changed.changedSeconds = 1;
    EXPECT_FALSE(learned_cache::find(changed, "png"));

    // The least recently used goes first: file 1 was asked for last, so file 2 goes.
    learned_cache::keep(file(2), "png", std::make_shared<Learned>(100));
    for (int n = 3; n <= learned_cache::kEntries; ++n)
        learned_cache::keep(file(n), "png", std::make_shared<Learned>(100));
    EXPECT_TRUE(learned_cache::find(file(1), "png"));
    learned_cache::keep(file(99), "png", std::make_shared<Learned>(100));
    EXPECT_FALSE(learned_cache::find(file(2), "png"));
    EXPECT_TRUE(learned_cache::find(file(1), "png"));

    // Bytes: one too large is not kept; a large one pushes out older ones.
    learned_cache::keep(file(7), "png", std::make_shared<Learned>(learned_cache::kMaxBytes + 1));
    EXPECT_FALSE(learned_cache::find(file(7), "png"));
    learned_cache::keep(file(8), "png", std::make_shared<Learned>(learned_cache::kMaxBytes - 150));
    EXPECT_TRUE(learned_cache::find(file(8), "png"));
    EXPECT_TRUE(learned_cache::find(file(1), "png"));  // the most recently used before
    EXPECT_FALSE(learned_cache::find(file(99), "png"));
    learned_cache::clear();
}

}  // namespace
}  // namespace quorvane::pictures
