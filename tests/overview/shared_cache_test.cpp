// The shared thumbnail cache's names and checks: the file URI %-escapes what thumbnailers
// escape, the thumbnail's name is the MD5 of it, the folders asked are those large enough, and a
// thumbnail counts only when its URI and modification time are the file's.
#include "overview/shared_cache.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

TEST(SharedCache, UrisEscapeWhatIsNoPathCharacter) {
    struct Case {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/anna/Bilder/a.jpg", "file:///home/anna/Bilder/a.jpg"},
        {"/home/anna/Urlaub 2024/IMG 1.jpg", "file:///home/anna/Urlaub%202024/IMG%201.jpg"},
        {"/tmp/Über/ä.png", "file:///tmp/%C3%9Cber/%C3%A4.png"},
        {"/tmp/50%#?.png", "file:///tmp/50%25%23%3F.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shared_cache::uriFor(QString::fromUtf8(c.path)), c.uri) << c.path;
}

TEST(SharedCache, CandidatesAreTheFoldersLargeEnoughSmallestFirst) {
    // MD5("file:///home/jens/photos/me.png"), the example of the thumbnail standard.
    const QString name = "c6ee772d9e49320e97ec29a7eb5b1697.png";
    const QString cache = "/c/thumbnails";
    struct Case {
        int needed;
        QStringList folders;
    } cases[] = {
        {96, {"normal", "large", "x-large", "xx-large"}},
        {128, {"normal", "large", "x-large", "xx-large"}},
        {129, {"large", "x-large", "xx-large"}},
        {512, {"x-large", "xx-large"}},
        {1024, {"xx-large"}},
        {1025, {}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& folder : c.folders) expected << cache + '/' + folder + '/' + name;
        EXPECT_EQ(shared_cache::candidates(cache, "/home/jens/photos/me.png", c.needed), expected)
            << c.needed;
    }
}

TEST(SharedCache, AThumbnailIsValidOnlyForItsFileAsItIs) {
    const QString uri = "file:///a/b.jpg";
    struct Case {
        const char* what;
        QString thumbUri, thumbMTime;
        bool valid;
    } cases[] = {
        {"the same file as it is", uri, "1700000000", true},
        {"the same, with blanks around the time", uri, " 1700000000\n", true},
        {"the file changed since", uri, "1699999999", false},
        {"another file", "file:///a/c.jpg", "1700000000", false},
        {"no URI", "", "1700000000", false},
        {"no time", uri, "", false},
        {"a time that is no number", uri, "17000x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shared_cache::valid(c.thumbUri, c.thumbMTime, uri, 1700000000), c.valid)
            << c.what;
}

}  // namespace
}  // namespace quorvane
