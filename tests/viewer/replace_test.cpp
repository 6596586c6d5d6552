// The text replace routine: results, the persistent work buffer, and a differential check
// against a plain unit-by-unit reference.
#include "viewer/replace.h"

#include <gtest/gtest.h>

#include <QString>
#include <limits>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

#include "platform/errors.h"

// QString lives in the global namespace, so this must too: googletest finds PrintTo by
// argument-dependent lookup. The hex units tell apart texts that look alike or hold unprintable
// units; "ab" prints as "ab" [61 62].
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << "\" [";
    for (qsizetype i = 0; i < text.size(); ++i) {
        *os << (i ? " " : "") << QString::number(text[i].unicode(), 16).toStdString();
    }
    *os << ']';
}

namespace quorvane {
namespace {

// As Count this means no limit in practice; the overflow test also uses it as the highest possible
// Start.
constexpr qint32 kAll = std::numeric_limits<qint32>::max();

// fromUtf16 without a length stops at the first zero unit, so the literals passed here must not
// contain one.
QString units(const char16_t* text) { return QString::fromUtf16(text); }

// Copies the UTF-16 units as they lie in memory, two bytes each, which is how sBuffer holds text.
QByteArray byteImage(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

auto fields(const ReplaceState& s) {
    // std::tuple deduces value types here, so the result is a snapshot that later calls on the
    // same state cannot change. A field left out of this list would escape the tests that compare
    // states.
    return std::tuple(s.TextLen, s.OldLen, s.NewLen, s.ReadPos, s.WritePos, s.GapLen, s.sBuffer,
                      s.BufferLen, s.NewPos, s.EndPos);
}

// A record that has been through a growing call, so every field holds something.
ReplaceState usedState() {
    ReplaceState state;
    Replace(state, "abcabc", "b", "XYZ");
    return state;
}

// Returns the error number, or 0 if the call went through.
int overflowNumber(ReplaceState& state, const QString& text, qint32 start, qint32 compare) {
    try {
        Replace(state, text, "\"", "", start, kAll, compare);
    } catch (const VbError& error) {
        return error.number();
    }
    return 0;
}

struct Case {
    const char* what;
    QString text, sOld, sNew;
    qint32 start = 1, count = kAll, compare = 0;
    QString expected;
};

void expectResults(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case keeps a buffer grown by one case from hiding a sizing error
        // in the next.
        ReplaceState state;
        EXPECT_EQ(Replace(state, c.text, c.sOld, c.sNew, c.start, c.count, c.compare), c.expected);
        // Also holds when nothing was replaced: the length and the buffer are then both untouched.
        EXPECT_EQ(state.BufferLen, state.sBuffer.size());
    }
}

TEST(Replace, EmptyTextOrEmptySoughtGivesTheTextBack) {
    // The last row passes a Start that overflows elsewhere. With an empty sOld it gives the text
    // back, so the test for empty input has to come before the conversion of Start.
    expectResults({
        {"empty text", "", "\"", "", 1, kAll, 0, ""},
        {"empty text, growing", "", "a", "XY", 1, kAll, 1, ""},
        {"empty sOld", "a\"b", "", "XY", 1, kAll, 0, "a\"b"},
        {"empty sOld, any arguments", "a\"b", "", "", 1073741824, -5, 1, "a\"b"},
    });
}

TEST(Replace, RemovesDoubleQuotesFromTheCommandLine) {
    expectResults({
        {"quoted path", "\"/home/anna/Bilder/Urlaub am See.jpg\"", "\"", "", 1, kAll, 0,
         "/home/anna/Bilder/Urlaub am See.jpg"},
        {"quotes anywhere", "a\"b\"\"c d\"", "\"", "", 1, kAll, 0, "abc d"},
        {"quotes only", "\"\"\"\"", "\"", "", 1, kAll, 0, ""},
        {"quote first: tail copied", "\"abc", "\"", "", 1, kAll, 0, "abc"},
        {"quote last: match ends the text", "abc\"", "\"", "", 1, kAll, 0, "abc"},
        {"no quote", "/tmp/bild.jpg", "\"", "", 1, kAll, 0, "/tmp/bild.jpg"},
    });
}

TEST(Replace, ReplacesNonOverlappingMatchesLeftToRight) {
    // After a match the search goes on behind it: in "aaa" the match at unit 0 leaves only one
    // "a", giving "Xa". Inserted text is not searched again, or "a" to "aa" would never end.
    expectResults({
        {"adjacent, equal length", "aaaa", "aa", "bb", 1, kAll, 0, "bbbb"},
        {"overlapping candidates", "aaa", "aa", "X", 1, kAll, 0, "Xa"},
        {"growing, worked example", "ab", "a", "XY", 1, kAll, 0, "XYb"},
        {"growing, several", "a-b-a", "a", "<a>", 1, kAll, 0, "<a>-b-<a>"},
        {"growing, new text holds the sought", "aa", "a", "aa", 1, kAll, 0, "aaaa"},
        {"shrinking, longer sought", "xabcyabcz", "abc", "_", 1, kAll, 0, "x_y_z"},
    });
}

TEST(Replace, CountLimitsTheReplacements) {
    // A Count below 1 replaces nothing. The rows cover removing, equal length and growing because
    // the lengths of sOld and sNew decide how the result is built.
    expectResults({
        {"Count 1", "a\"b\"c", "\"", "", 1, 1, 0, "ab\"c"},
        {"Count 2 growing", "a\"b\"c\"", "\"", "XY", 1, 2, 0, "aXYbXYc\""},
        {"Count 1 equal", "a\"b\"", "\"", "'", 1, 1, 0, "a'b\""},
        {"Count 0", "a\"b\"c", "\"", "", 1, 0, 0, "a\"b\"c"},
        {"Count -5", "a\"b\"c", "\"", "", 1, -5, 0, "a\"b\"c"},
        {"Count 0 growing", "a\"b", "\"", "XY", 1, 0, 0, "a\"b"},
        {"Count -5 equal", "a\"b", "\"", "'", 1, -5, 0, "a\"b"},
    });
}

TEST(Replace, CountBelowOneStillSizesTheBuffer) {
    for (qint32 count : {0, -5}) {
        SCOPED_TRACE(count);
        ReplaceState growing;
        EXPECT_EQ(Replace(growing, "a\"b", "\"", "XY", 1, count), "a\"b");
        // A growing call makes the buffer from TextLen + NewLen spaces of two bytes each. The text
        // has 6 bytes and sNew 4, so (6 + 4) * 2 = 20. A match is enough for this, even if Count
        // forbids replacing it.
        EXPECT_EQ(growing.BufferLen, 20);
        EXPECT_EQ(growing.sBuffer.size(), 20);

        ReplaceState shrinking;
        EXPECT_EQ(Replace(shrinking, "a\"b", "\"", "", 1, count), "a\"b");
        // A shrinking result cannot be longer than the text, so the text's own 6 bytes are enough.
        EXPECT_EQ(shrinking.BufferLen, 6);
        EXPECT_EQ(shrinking.sBuffer.size(), 6);
    }
}

TEST(Replace, StartSkipsEarlierTextButKeepsIt) {
    // Start counts units from 1, and values below 1 act as 1. Start 3 in "a"b"c with a leading
    // quote keeps the first two units, quote included, and removes the two quotes after them.
    expectResults({
        {"Start 3", "\"a\"b\"c", "\"", "", 3, kAll, 0, "\"abc"},
        {"Start 2", "\"a\"", "\"", "", 2, kAll, 0, "\"a"},
        {"Start 2 growing", "\"a\"", "\"", "XY", 2, kAll, 0, "\"aXY"},
        {"Start on the match", "ab\"", "\"", "", 3, kAll, 0, "ab"},
        {"Start 0", "\"a\"", "\"", "", 0, kAll, 0, "a"},
        {"Start negative", "\"a\"", "\"", "", -7, kAll, 0, "a"},
        {"Start lowest", "\"a\"", "\"", "", std::numeric_limits<qint32>::min(), kAll, 0, "a"},
        {"Start just beyond the end", "\"a\"", "\"", "", 4, kAll, 0, "\"a\""},
        {"Start far beyond the end", "\"a\"", "\"", "", 1000, kAll, 0, "\"a\""},
        {"Start 1073741823", "\"a\"", "\"", "", 1073741823, kAll, 0, "\"a\""},
    });
}

TEST(Replace, StartOf1073741824OrMoreOverflowsBeforeAnythingChanges) {
    // Positions are kept in bytes, and 1073741824 * 2 = 2147483648 is one more than a qint32
    // holds. 1073741823 is therefore the highest Start that works, and the tests above use it.
    for (qint32 start : {1073741824, kAll}) {
        for (qint32 compare : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "Start " << start << " Compare " << compare);
            // A used record makes any write before the error visible; in a fresh one, storing a
            // zero could pass unnoticed.
            ReplaceState state = usedState();
            const auto before = fields(state);
            EXPECT_EQ(overflowNumber(state, "\"a\"", start, compare), err::kOverflow);
            EXPECT_EQ(fields(state), before);
        }
    }
}

TEST(Replace, NonZeroCompareIgnoresCaseAndKeepsTheCaseOfTheRest) {
    // Case is ignored only for finding. Unmatched text comes from the original, so the X in
    // "Xab-AB" stays upper case, and sNew goes in as given.
    expectResults({
        {"Compare 1", "Ab AB ab aB", "ab", "x", 1, kAll, 1, "x x x x"},
        {"Compare 0", "Ab AB ab aB", "ab", "x", 1, kAll, 0, "Ab AB x aB"},
        {"Compare -1", "Ab AB ab aB", "ab", "x", 1, kAll, -1, "x x x x"},
        {"Compare 2", "Ab AB ab aB", "ab", "x", 1, kAll, 2, "x x x x"},
        {"sNew unchanged, rest keeps case", "Xab-AB", "aB", "Yz", 1, kAll, 1, "XYz-Yz"},
        {"equal length", "Xab-AB", "AB", "Yz", 1, kAll, 1, "XYz-Yz"},
        {"shrinking", "ÄÖäö", "Äö", "ü", 1, kAll, 1, "üü"},
    });
}

// A match may only begin where a 16-bit unit begins: U+2200 U+0100 has the bytes 00 22 00 01,
// and the double quote's bytes 22 00 at byte 2 straddle two characters.
TEST(Replace, MatchesOnlyWholeUnits) {
    const QString straddling = units(u"\u2200\u0100");
    // A misaligned hit must be skipped without ending the search, hence the rows with a real quote
    // behind it. In the last row the bytes are 20 61 00 62 00 01, and "ab", 61 00 62 00, is found
    // at byte 1, spread over three units.
    expectResults({
        {"removing", straddling, "\"", "", 1, kAll, 0, straddling},
        {"overwriting", straddling, "\"", "'", 1, kAll, 0, straddling},
        {"growing", straddling, "\"", "XY", 1, kAll, 0, straddling},
        {"case-insensitive", straddling, "\"", "", 1, kAll, 1, straddling},
        {"aligned match after a straddling one", units(u"\u2200\u0100\""), "\"", "", 1, kAll, 0,
         straddling},
        {"aligned match after a straddling one, equal", units(u"\u2200\u0100\""), "\"", "'", 1,
         kAll, 0, units(u"\u2200\u0100'")},
        {"aligned match after a straddling one, growing", units(u"\u2200\u0100\""), "\"", "XY", 1,
         kAll, 0, units(u"\u2200\u0100XY")},
        {"two-unit sought across three units", units(u"\u6120\u6200\u0100"), "ab", "", 1, kAll, 0,
         units(u"\u6120\u6200\u0100")},
    });
}

TEST(ReplaceState, NoMatchLeavesEveryFieldUnchanged) {
    const std::vector<Case> noMatch = {
        {"no occurrence", "abc", "\"", "", 1, kAll, 0, "abc"},
        {"no occurrence, growing", "abc", "d", "XYZ", 1, kAll, 1, "abc"},
        {"Start beyond the last match", "\"abc", "\"", "", 2, kAll, 0, "\"abc"},
        {"Start 1073741823", "abc", "a", "", 1073741823, kAll, 0, "abc"},
        {"second byte of a unit", units(u"\u2200\u0100"), "\"", "", 1, kAll, 0,
         units(u"\u2200\u0100")},
    };
    for (const Case& c : noMatch) {
        SCOPED_TRACE(c.what);
        // The fields are already filled, so even a length stored before the search would show up
        // as a change.
        ReplaceState state = usedState();
        const auto before = fields(state);
        EXPECT_EQ(Replace(state, c.text, c.sOld, c.sNew, c.start, c.count, c.compare), c.expected);
        EXPECT_EQ(fields(state), before);
    }
}

TEST(ReplaceState, EqualLengthCaseChangesOnlyTheLengths) {
    ReplaceState state = usedState();
    ReplaceState expected = state;
    // Equal lengths need no work buffer. TextLen also stays at the 12 bytes of the earlier
    // "abcabc", although this text has 8.
    expected.OldLen = 4;
    expected.NewLen = 4;
    EXPECT_EQ(Replace(state, "aaaa", "aa", "bb"), "bbbb");
    EXPECT_EQ(fields(state), fields(expected));
}

TEST(ReplaceState, WorkedExampleLeavesTheseFields) {
    ReplaceState state;
    EXPECT_EQ(Replace(state, "ab", "a", "XY"), "XYb");
    ReplaceState expected;
    // Lengths are in bytes and positions count from 1. The match at byte 1 is read up to 3, and
    // the 4 bytes of "XY" move WritePos to 5. The tail "b" adds 2 bytes after the first 4, so
    // EndPos is 6. The buffer has (4 + 4) * 2 = 16 bytes: "XYb" and five spaces.
    expected.TextLen = 4;
    expected.OldLen = 2;
    expected.NewLen = 4;
    expected.ReadPos = 3;
    expected.WritePos = 5;
    expected.GapLen = 0;
    expected.sBuffer = byteImage("XYb     ");
    expected.BufferLen = 16;
    expected.NewPos = 1;
    expected.EndPos = 6;
    EXPECT_EQ(fields(state), fields(expected));
}

TEST(ReplaceBuffer, GrowsInsideTheLoopByTwiceTheEndPosition) {
    ReplaceState state;
    EXPECT_EQ(Replace(state, "aaaa", "a", "bbbbbbbb"), QString(32, 'b'));
    // The buffer starts with (8 + 16) * 2 = 48 bytes. The third match would write 16 bytes from
    // position 33, reaching 49, which is beyond 48, so 49 * 2 = 98 bytes are added: 146. The
    // fourth match then fits.
    EXPECT_EQ(state.BufferLen, 146);
    EXPECT_EQ(state.sBuffer.size(), 146);
    // Everything past the written result is still the spaces it was made of.
    EXPECT_EQ(state.sBuffer.mid(64), byteImage(QString(41, ' ')));
}

TEST(ReplaceBuffer, IsReusedAndNeverShrinks) {
    ReplaceState state;
    EXPECT_EQ(Replace(state, "aaaaaaaaaa", "a", "bb"), QString(20, 'b'));
    // (20 + 4) * 2 = 48 bytes. The next call needs only 6 and keeps them.
    EXPECT_EQ(state.BufferLen, 48);
    EXPECT_EQ(Replace(state, "a\"b", "\"", ""), "ab");
    EXPECT_EQ(state.BufferLen, 48);
    EXPECT_EQ(state.sBuffer.size(), 48);

    ReplaceState sequence;
    EXPECT_EQ(Replace(sequence, "ab\"cd", "\"", ""), "abcd");
    // Removing needs as many bytes as the text has: 5 units take 10 bytes, and the 9 units of the
    // next text make the buffer grow to 18.
    EXPECT_EQ(sequence.BufferLen, 10);
    EXPECT_EQ(Replace(sequence, "\"abcdefgh", "\"", ""), "abcdefgh");
    EXPECT_EQ(sequence.BufferLen, 18);
    EXPECT_EQ(Replace(sequence, "abc", "b", "XY"), "aXYc");  // TextLen + NewLen = 10
    EXPECT_EQ(sequence.BufferLen, 18);
    EXPECT_EQ(sequence.sBuffer.size(), 18);
}

TEST(ReplaceBuffer, ExactFitJoinsWithoutWritingTheBuffer) {
    ReplaceState state;
    EXPECT_EQ(Replace(state, "ab\"cde", "\"", ""), "abcde");
    ASSERT_EQ(state.BufferLen, 12);
    // The buffer began as a copy of the text. The five result units overwrote its start, and the
    // last "e" is left over from the original.
    ASSERT_EQ(state.sBuffer, byteImage("abcdee"));

    // 8 bytes of text and 4 of sNew need 12, which the buffer has, so it is not made anew. Two
    // replacements fill 8 bytes and the tail adds 4, so the result ends exactly at the buffer's
    // end.
    EXPECT_EQ(Replace(state, "aaXX", "a", "NN"), "NNNNXX");
    EXPECT_EQ(state.BufferLen, 12);
    EXPECT_EQ(state.EndPos, 12);
    EXPECT_EQ(state.sBuffer, byteImage("NNNNee"));  // the tail XX went into the join only
}

TEST(ReplaceCore, AssignsTheResultOnEveryPath) {
    struct CoreCase {
        const char* what;
        QString sFind, sNew;
        qint32 start, count;
        QString expected;
    };
    const std::vector<CoreCase> cases = {
        {"no match", "z", "", 1, kAll, "a\"b"},         {"equal", "\"", "'", 1, kAll, "a'b"},
        {"shrinking", "\"", "", 1, kAll, "ab"},         {"growing", "\"", "XY", 1, kAll, "aXYb"},
        {"growing, Count 0", "\"", "XY", 1, 0, "a\"b"},
    };
    for (const CoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceState state;
        // A path that returned without assigning the result would leave this word in it.
        QString result = "stale";
        ReplaceCore(state, result, "a\"b", "a\"b", c.sFind, c.sNew, c.start, c.count);
        EXPECT_EQ(result, c.expected);
    }
}

// Plain reference: walks the text unit by unit, replacing whole-unit matches left to right.
struct Reference {
    QString result;
    bool anyMatch = false;  // a match exists at or after Start (whatever Count says)
};

// Lowers unit by unit because QString::toLower may change the length, as for U+0130, and the
// indices into the lowered text must also fit the original.
QString lowerEachUnit(const QString& text) {
    QString lower;
    for (QChar unit : text) lower += unit.toLower();
    return lower;
}

Reference reference(const QString& text, const QString& sOld, const QString& sNew, qint32 start,
                    qint32 count, qint32 compare) {
    if (sOld.isEmpty()) return {text, false};
    const QString haystack = compare ? lowerEachUnit(text) : text;
    const QString needle = compare ? lowerEachUnit(sOld) : sOld;
    // Start counts from 1, the index from 0. The widening comes before the subtraction.
    const qsizetype from = start < 2 ? 0 : qsizetype(start) - 1;
    Reference ref;
    // For a Start beyond the end, left() gives the whole text and the loop does not run.
    ref.result = text.left(from);
    qint64 made = 0;
    for (qsizetype i = from; i < text.size();) {
        // Near the end mid() returns fewer units than the needle has, so a match cannot run past
        // the text.
        if (haystack.mid(i, needle.size()) == needle) {
            // Set before Count is looked at, because a match that may not be replaced still
            // changes the state, as the buffer sizes for Count 0 show.
            ref.anyMatch = true;
            if (made < count) {
                ref.result += sNew;
                i += needle.size();
                ++made;
                continue;
            }
        }
        ref.result += text[i];
        ++i;
    }
    return ref;
}

class RandomTexts {
public:
    explicit RandomTexts(unsigned variant) : rng_(variant) {}

    QString text(int maxUnits) {
        // Units whose bytes can line up across unit boundaries, letters with case, a surrogate.
        static const char16_t alphabet[] = {u'a',   u'A',   u'b',   u'"',   u'\'',
                                            0x2200, 0x0100, 0x2222, 0x2122, 0x00C4,
                                            0x00E4, 0x0130, 0xD83D, 0x0000, u' '};
        std::uniform_int_distribution<int> length(0, maxUnits);
        // The distribution includes both ends, hence the - 1.
        std::uniform_int_distribution<int> pick(0, std::size(alphabet) - 1);
        QString result;
        for (int n = length(rng_); n > 0; --n) result += QChar(alphabet[pick(rng_)]);
        return result;
    }
    template <class T>
    T oneOf(std::initializer_list<T> values) {
        // The list must not be empty, or size() - 1 would wrap around. A value listed twice is
        // drawn twice as often.
        std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
        return values.begin()[pick(rng_)];
    }
    qint32 between(qint32 low, qint32 high) {
        return std::uniform_int_distribution<qint32>(low, high)(rng_);
    }

private:
    std::mt19937 rng_;
};

void compareWithReference(bool reuseState, unsigned variant) {
    RandomTexts random(variant);
    ReplaceState shared;
    for (int i = 0; i < 20000; ++i) {
        ReplaceState fresh;
        // With the shared record, a call meets the lengths and the buffer left by the calls before
        // it, which must not affect its result.
        ReplaceState& state = reuseState ? shared : fresh;
        const QString text = random.text(12);
        const QString sOld = random.text(3);
        const QString sNew = random.text(4);
        // Half of the draws start at 1. The others lie from before the text to just beyond its
        // end, or at the highest Start that does not overflow, since an error here would end the
        // comparison.
        const qint32 start =
            random.oneOf<qint32>({random.between(-3, qint32(text.size()) + 3), 1, 1, 1073741823});
        const qint32 count = random.oneOf<qint32>({kAll, kAll, 1, 2, 3, 0, -5});
        const qint32 compare = random.oneOf<qint32>({0, 0, 1, -1, 2});
        SCOPED_TRACE(testing::Message()
                     << "case " << i << ": text " << testing::PrintToString(text) << " sOld "
                     << testing::PrintToString(sOld) << " sNew " << testing::PrintToString(sNew)
                     << " Start " << start << " Count " << count << " Compare " << compare);

        // Must be taken before the call, as state is changed in place.
        const auto before = fields(state);
        const qint32 bufferBefore = state.BufferLen;
        const Reference expected = reference(text, sOld, sNew, start, count, compare);
        ASSERT_EQ(Replace(state, text, sOld, sNew, start, count, compare), expected.result);
        ASSERT_EQ(state.BufferLen, state.sBuffer.size());
        // Whatever the call does, a buffer once grown keeps its size.
        ASSERT_GE(state.BufferLen, bufferBefore);
        // The reference decides whether there was a match, so this also checks that a hit across
        // unit boundaries leaves no trace in the state.
        if (!expected.anyMatch) ASSERT_EQ(fields(state), before);
    }
}

TEST(ReplaceDifferential, MatchesThePlainReferenceOnAFreshState) {
    compareWithReference(false, 20240611u);
}

TEST(ReplaceDifferential, MatchesThePlainReferenceOnAReusedState) {
    compareWithReference(true, 977u);
}

}  // namespace
}  // namespace quorvane
