#pragma once
// The tEXt chunks of a PNG that come before its pixels, read from the first bytes of the file
// alone: for the shared thumbnail cache's Thumb::URI and Thumb::MTime. Outside input: read in the
// decoding workers only.

#include <QByteArray>
#include <QByteArrayView>

namespace quorvane::pictures {

// The text of the first tEXt, zTXt or iTXt chunk before IDAT whose keyword is `keyword`, as its
// bytes (Latin-1 in tEXt and zTXt by the format, though thumbnailers write UTF-8 URIs; UTF-8 in
// iTXt), inflated when compressed, at most maxBytes long; null when there is none, when it is
// longer or malformed, or when `head` is no PNG or ends before such a chunk is whole.
QByteArray pngText(QByteArrayView head, QByteArrayView keyword, qsizetype maxBytes);

}  // namespace quorvane::pictures
