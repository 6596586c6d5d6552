// Replace against a plain reference: any texts, Start, Count and Compare, and any sequence of
// calls on one ReplaceState, give the reference's result; the work buffer follows its sizing
// rules (BufferLen is the buffer's size, it never shrinks, it grows exactly as described for
// the shrinking and growing cases) and a call without a match leaves the record as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/errors.h"
#include "viewer/replace.h"

using namespace quorvane;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "replace_fuzz: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// A few units that make matches likely, upper and lower case, and units whose bytes look like
// other units' bytes; any other unit comes straight from the input.
QString text(FuzzedDataProvider& in, size_t maxUnits) {
    static const char16_t kUnits[] = {u'a',   u'A',   u'b',   u'B', u'"',   u' ',   u'\0',
                                      0x2200, 0x0100, 0x0022, u'ß', 0x0130, 0xD800, 0x00C4};
    QString out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, maxUnits);
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        if (pick < 0xF0) {
            out += QChar(kUnits[pick % std::size(kUnits)]);
        } else {
            out += QChar(in.ConsumeIntegral<uint16_t>());
        }
    }
    return out;
}

qint32 number(FuzzedDataProvider& in) {
    static const qint32 kNumbers[] = {
        std::numeric_limits<qint32>::min(), -5, -1, 0, 1, 2, 3, 1073741823, 1073741824,
        std::numeric_limits<qint32>::max()};
    const uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick < 0x80) return pick % 12;  // small positions and counts
    if (pick < 0xC0) return kNumbers[pick % std::size(kNumbers)];
    return in.ConsumeIntegral<qint32>();
}

QString lowerEachUnit(const QString& s) {
    QString out;
    for (QChar c : s) out += c.toLower();
    return out;
}

struct Expected {
    QString result;
    bool matched = false;
    // Byte lengths of the result after each replacement, for the buffer rules.
    std::vector<qint64> endAfterPass;
};

// Unit by unit: matches start where a unit starts, left to right, never overlapping.
Expected reference(const QString& t, const QString& sOld, const QString& sNew, qint32 start,
                   qint32 count, qint32 compare) {
    Expected e;
    if (sOld.isEmpty()) {
        e.result = t;
        return e;
    }
    const QString hay = compare != 0 ? lowerEachUnit(t) : t;
    const QString needle = compare != 0 ? lowerEachUnit(sOld) : sOld;
    auto find = [&](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i + needle.size() <= hay.size(); ++i) {
            if (QStringView(hay).mid(i, needle.size()) == needle) return i;
        }
        return -1;
    };
    qsizetype read = 0;
    qsizetype match = find(start < 2 ? 0 : qsizetype(start) - 1);
    e.matched = match >= 0;
    for (qint32 done = 0; match >= 0 && done < count; ++done) {
        e.result += QStringView(t).mid(read, match - read);
        e.result += sNew;
        e.endAfterPass.push_back(qint64(e.result.size()) * 2);
        read = match + needle.size();
        match = find(read);
    }
    e.result += QStringView(t).mid(read);
    return e;
}

// The buffer size a call leaves, from the size before it.
qint64 expectedBufferLen(qint64 before, const QString& t, const QString& sOld, const QString& sNew,
                         const Expected& e) {
    if (!e.matched) return before;
    const qint64 textLen = t.size() * 2, oldLen = sOld.size() * 2, newLen = sNew.size() * 2;
    if (newLen == oldLen) return before;
    if (newLen < oldLen) return textLen > before ? textLen : before;
    qint64 len = textLen + newLen > before ? 2 * (textLen + newLen) : before;
    for (qint64 end : e.endAfterPass) {
        const qint64 endPos = end + 1;  // the byte just after the new text
        if (endPos > len) len += 2 * endPos;
    }
    return len;
}

bool sameRecord(const ReplaceState& a, const ReplaceState& b) {
    return a.TextLen == b.TextLen && a.OldLen == b.OldLen && a.NewLen == b.NewLen &&
           a.ReadPos == b.ReadPos && a.WritePos == b.WritePos && a.GapLen == b.GapLen &&
           a.sBuffer == b.sBuffer && a.BufferLen == b.BufferLen && a.NewPos == b.NewPos &&
           a.EndPos == b.EndPos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ReplaceState state;  // one record through the whole sequence of calls
    for (int call = 0; call < 8 && in.remaining_bytes() > 0; ++call) {
        const QString t = text(in, 64);
        const QString sOld = text(in, 4);
        const QString sNew = text(in, 8);
        const qint32 start = number(in);
        const qint32 count = number(in);
        const qint32 compare = number(in);

        const ReplaceState before = state;
        if (!sOld.isEmpty() && start >= 1073741824) {
            try {
                Replace(state, t, sOld, sNew, start, count, compare);
                fail("no overflow error for a Start of 1073741824 or more");
            } catch (const VbError& error) {
                check(error.number() == err::kOverflow, "wrong error number for a large Start");
            }
            check(sameRecord(state, before), "a failed call changed the record");
            continue;
        }

        const Expected e = reference(t, sOld, sNew, start, count, compare);
        const QString got = Replace(state, t, sOld, sNew, start, count, compare);
        check(got == e.result, "result differs from the reference");
        check(state.BufferLen == state.sBuffer.size(), "BufferLen is not the buffer's size");
        check(state.BufferLen >= before.BufferLen, "the buffer shrank");
        check(state.BufferLen == expectedBufferLen(before.BufferLen, t, sOld, sNew, e),
              "the buffer did not grow by the sizing rules");
        if (!e.matched)
            check(sameRecord(state, before), "a call without a match changed the record");
        if (e.matched && sOld.size() == sNew.size()) {
            ReplaceState onlyLengths = before;
            onlyLengths.OldLen = state.OldLen;
            onlyLengths.NewLen = state.NewLen;
            check(sameRecord(state, onlyLengths), "an equal-length call changed more than lengths");
        }
    }
    return 0;
}
