#pragma once
// Copying the shown picture: the clipboard gets the picture upright at its full stored size
// (within the whole-frame limit), decoded through the workers and converted to sRGB, and its
// file as a URI list, so a file manager pastes the file.

#include <QSize>
#include <QString>

namespace quorvane::picture_copy {

// The size a picture of `size` is copied at: its own, or the largest of its proportions whose
// pixels stay within the loader's whole-frame limit.
QSize copiedSize(QSize size);

// Puts the picture at path and its file on the clipboard. Throws VbError 53 or 481 as the loader
// does; the clipboard then keeps what it had, as it does when Esc abandons the decode.
void copyToClipboard(const QString& path);

}  // namespace quorvane::picture_copy
