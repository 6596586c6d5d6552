// A file's facts over any bytes, as JPEG and PNG starts: the parsers stay within the bytes, a
// date taken, when found, is a well-formed clock reading, and the texts are no longer than kept.
#include <cstdio>
#include <cstdlib>

#include "pictures/worker/file_facts.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "file_facts_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView head(reinterpret_cast<const char*>(data), qsizetype(size));
    const FileFacts facts = file_facts::read(head);
    // 0000:01:01 .. 9999:12:31, seconds since 1970.
    check(facts.taken == -1 || (facts.taken >= -62167219200LL && facts.taken < 253402300800LL),
          "a date taken outside any clock reading");
    check(facts.thumbUri.toUtf8().size() <= file_facts::kMaxUriBytes * 3, "a URI too long");
    check(facts.thumbMTime.toUtf8().size() <= file_facts::kMaxMTimeBytes * 3, "an MTime too long");
    return 0;
}
