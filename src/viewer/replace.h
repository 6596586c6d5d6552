#pragma once
// The main window's text replace routine. It works on the byte image of texts (two bytes per
// 16-bit unit, low byte first, positions counted from 1) and builds its results in a work buffer
// that outlives the call and only ever grows.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quorvane {

// Working values of ReplaceCore. Kept at window level: starts at 0 / empty when the program
// starts and keeps its values until it ends. Only sBuffer and BufferLen carry over between calls.
struct ReplaceState {
    qint32 TextLen = 0;    // bytes of Text (shrinking and growing cases)
    qint32 OldLen = 0;     // bytes of the sought text
    qint32 NewLen = 0;     // bytes of sNew
    qint32 ReadPos = 0;    // first byte of Text not yet copied to the buffer
    qint32 WritePos = 0;   // next byte of the buffer to write; bytes before it are the result
    qint32 GapLen = 0;     // unchanged bytes of Text from ReadPos up to the current match
    QByteArray sBuffer;    // the work buffer (UTF-16LE bytes); never shrinks
    qint32 BufferLen = 0;  // always sBuffer.size()
    qint32 NewPos = 0;     // where the current new text goes; growing case: first the size asked
    qint32 EndPos = 0;     // growing case: byte after the current new text, then result length
};

// Returns Text with occurrences of sOld replaced by sNew, searching from character position
// Start (below 2: the beginning), at most Count replacements (below 1: none), comparing
// lower-cased copies when Compare is not 0. Matches begin only where a 16-bit unit begins.
// Throws VbError(err::kOverflow) for a Start of 1073741824 or more, before anything changes.
QString Replace(ReplaceState& state, const QString& Text, const QString& sOld, const QString& sNew,
                qint32 Start = 1, qint32 Count = 2147483647, qint32 Compare = 0);

// Finds the matches of sFind in SearchText (as long as Text) and assigns to Result the copy of
// Text with them replaced by sNew. Used by Replace; exposed for tests of the buffer rules.
void ReplaceCore(ReplaceState& state, QString& Result, const QString& Text,
                 const QString& SearchText, const QString& sFind, const QString& sNew, qint32 Start,
                 qint32 Count);

}  // namespace quorvane
