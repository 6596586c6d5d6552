#include "viewer/replace.h"

#include <cstring>
#include <limits>

#include "platform/errors.h"

namespace quorvane {

// The byte image of a text is its UTF-16 storage read as bytes, which is low byte first only on
// a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the byte image of a text needs little endian");
static_assert(sizeof(QChar) == 2);

namespace {

// Lengths and positions are signed 32-bit; arithmetic that leaves that range is an overflow error.
qint32 sum(qint32 a, qint32 b) {
    qint32 total = 0;
    if (__builtin_add_overflow(a, b, &total)) raise(err::kOverflow);
    return total;
}

qint32 byteLen(const QString& text) {
    if (text.size() > std::numeric_limits<qint32>::max() / 2) raise(err::kOverflow);
    return static_cast<qint32>(text.size() * 2);
}

const char* bytesOf(const QString& text) { return reinterpret_cast<const char*>(text.utf16()); }

// piece(p): the bytes of text from byte position p on.
const char* piece(const QString& text, qint32 p) { return bytesOf(text) + (p - 1); }

// find(p): the smallest byte position q >= p where the bytes of sFind stand in searchText and a
// 16-bit unit begins (q odd); 0 when there is none. A match on the second byte of a unit would
// cut two characters in half, so such positions are never tried.
qint32 find(const QString& searchText, const QString& sFind, qint32 p) {
    const qint64 hayLen = byteLen(searchText);
    const qint64 needleLen = byteLen(sFind);
    if (needleLen == 0) return 0;
    const char* hay = bytesOf(searchText);
    const char* needle = bytesOf(sFind);
    for (qint64 i = qint64(p < 1 ? 1 : p | 1) - 1; i + needleLen <= hayLen; i += 2) {
        if (hay[i] == needle[0] && std::memcmp(hay + i, needle, needleLen) == 0) {
            return static_cast<qint32>(i + 1);
        }
    }
    return 0;
}

// overwrite(p, s): writes n bytes into target from byte position p on, keeping its length.
void overwrite(QByteArray& target, qint32 p, const char* source, qint32 n) {
    Q_ASSERT(p >= 1 && qint64(p) - 1 + n <= target.size());
    if (n > 0) std::memcpy(target.data() + (p - 1), source, n);
}

// first(n): a new text of the first n bytes of the buffer.
QString first(const ReplaceState& state, qint32 n) {
    Q_ASSERT(n % 2 == 0 && n <= state.BufferLen);
    return QString(reinterpret_cast<const QChar*>(state.sBuffer.constData()), n / 2);
}

// Appends count space characters (2 * count bytes) to the buffer; written bytes stay in place.
void appendSpaces(QByteArray& buffer, qint32 count) {
    const qint32 oldLen = static_cast<qint32>(buffer.size());
    buffer.resize(sum(oldLen, sum(count, count)));
    char* bytes = buffer.data();
    for (qint32 i = oldLen; i < buffer.size(); i += 2) {
        bytes[i] = ' ';
        bytes[i + 1] = '\0';
    }
}

struct Texts {
    const QString& text;    // copied from
    const QString& search;  // searched, as long as text
    const QString& sought;  // sought in search
    const QString& sNew;    // inserted
    qint32 next(qint32 p) const { return find(search, sought, p); }
};

// Equal lengths: one copy of Text, overwritten at each match; the buffer is not used.
void equalLengthCase(ReplaceState& state, QString& Result, const Texts& t, qint32 match,
                     qint32 Count) {
    QString out = t.text;
    for (qint32 passesLeft = Count; passesLeft > 0; --passesLeft) {
        std::memcpy(reinterpret_cast<char*>(out.data()) + (match - 1), bytesOf(t.sNew),
                    state.NewLen);
        if (passesLeft == 1 || (match = t.next(match + state.OldLen)) == 0) break;
    }
    Result = out;
}

// Shrinking: the result never overtakes the read position, so a buffer of TextLen bytes holds it.
void shrinkingCase(ReplaceState& state, QString& Result, const Texts& t, qint32 match,
                   qint32 Count) {
    state.TextLen = byteLen(t.text);
    if (state.TextLen > state.BufferLen) {
        state.sBuffer = QByteArray(bytesOf(t.text), state.TextLen);
        state.BufferLen = state.TextLen;
    }
    state.ReadPos = 1;
    state.WritePos = 1;
    for (qint32 passesLeft = Count; passesLeft > 0; --passesLeft) {
        state.GapLen = match - state.ReadPos;
        state.NewPos = state.WritePos + state.GapLen;
        overwrite(state.sBuffer, state.WritePos, piece(t.text, state.ReadPos), state.GapLen);
        overwrite(state.sBuffer, state.NewPos, bytesOf(t.sNew), state.NewLen);
        state.WritePos = state.NewPos + state.NewLen;
        state.ReadPos = match + state.OldLen;
        if (passesLeft == 1 || (match = t.next(state.ReadPos)) == 0) break;
    }
    if (state.ReadPos > state.TextLen) {
        Result = first(state, state.WritePos - 1);
    } else {
        overwrite(state.sBuffer, state.WritePos, piece(t.text, state.ReadPos),
                  state.TextLen - state.ReadPos + 1);
        Result = first(state, state.WritePos + state.TextLen - state.ReadPos);
    }
}

// Growing: a fresh buffer is twice the size asked for, and grows by 2 * EndPos bytes whenever a
// new text would end beyond it.
void growingCase(ReplaceState& state, QString& Result, const Texts& t, qint32 match, qint32 Count) {
    state.TextLen = byteLen(t.text);
    state.NewPos = sum(state.TextLen, state.NewLen);
    if (state.NewPos > state.BufferLen) {
        QByteArray fresh;
        appendSpaces(fresh, state.NewPos);
        state.sBuffer = fresh;
        state.BufferLen = static_cast<qint32>(state.sBuffer.size());
    }
    state.ReadPos = 1;
    state.WritePos = 1;
    for (qint32 passesLeft = Count; passesLeft > 0; --passesLeft) {
        state.GapLen = match - state.ReadPos;
        state.NewPos = sum(state.WritePos, state.GapLen);
        state.EndPos = sum(state.NewPos, state.NewLen);
        if (state.EndPos > state.BufferLen) {
            appendSpaces(state.sBuffer, state.EndPos);
            state.BufferLen = static_cast<qint32>(state.sBuffer.size());
        }
        overwrite(state.sBuffer, state.WritePos, piece(t.text, state.ReadPos), state.GapLen);
        overwrite(state.sBuffer, state.NewPos, bytesOf(t.sNew), state.NewLen);
        state.WritePos = state.EndPos;
        state.ReadPos = match + state.OldLen;
        if (passesLeft == 1 || (match = t.next(state.ReadPos)) == 0) break;
    }
    if (state.ReadPos > state.TextLen) {
        Result = first(state, state.WritePos - 1);
        return;
    }
    state.EndPos = sum(state.WritePos, state.TextLen - state.ReadPos);
    if (state.EndPos < state.BufferLen) {
        overwrite(state.sBuffer, state.WritePos, piece(t.text, state.ReadPos),
                  state.TextLen - state.ReadPos + 1);
        Result = first(state, state.EndPos);
    } else {
        // No room left for the tail: join the result so far and the rest of Text, once.
        const qint32 headLen = state.WritePos - 1;
        const qint32 tailLen = state.TextLen - state.ReadPos + 1;
        QString joined(state.EndPos / 2, Qt::Uninitialized);
        char* bytes = reinterpret_cast<char*>(joined.data());
        std::memcpy(bytes, state.sBuffer.constData(), headLen);
        std::memcpy(bytes + headLen, piece(t.text, state.ReadPos), tailLen);
        Result = joined;
    }
}

// Each 16-bit unit lower-cased on its own, so the copy is exactly as long as the text.
QString lowerEachUnit(const QString& text) {
    QString lower(text.size(), Qt::Uninitialized);
    QChar* units = lower.data();
    for (qsizetype i = 0; i < text.size(); ++i) units[i] = text[i].toLower();
    return lower;
}

}  // namespace

QString Replace(ReplaceState& state, const QString& Text, const QString& sOld, const QString& sNew,
                qint32 Start, qint32 Count, qint32 Compare) {
    if (sOld.isEmpty()) return Text;
    QString result;
    if (Compare == 0) {
        ReplaceCore(state, result, Text, Text, sOld, sNew, Start, Count);
    } else {
        ReplaceCore(state, result, Text, lowerEachUnit(Text), lowerEachUnit(sOld), sNew, Start,
                    Count);
    }
    return result;
}

void ReplaceCore(ReplaceState& state, QString& Result, const QString& Text,
                 const QString& SearchText, const QString& sFind, const QString& sNew, qint32 Start,
                 qint32 Count) {
    Q_ASSERT(SearchText.size() == Text.size());
    const Texts texts{Text, SearchText, sFind, sNew};
    // Start becomes the current match: searched from the first byte of character position Start.
    Start = Start < 2 ? texts.next(1) : texts.next(sum(Start, Start) - 1);
    if (Start == 0) {
        Result = Text;
        return;
    }
    state.OldLen = byteLen(sFind);
    state.NewLen = byteLen(sNew);
    if (state.NewLen == state.OldLen) {
        equalLengthCase(state, Result, texts, Start, Count);
    } else if (state.NewLen < state.OldLen) {
        shrinkingCase(state, Result, texts, Start, Count);
    } else {
        growingCase(state, Result, texts, Start, Count);
    }
}

}  // namespace quorvane
