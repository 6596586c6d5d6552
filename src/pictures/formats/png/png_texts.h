#pragma once
// The tEXt chunks of a PNG that come before its pixels, read from the first bytes of the file
// alone: for the shared thumbnail cache's Thumb::URI and Thumb::MTime. Outside input: read in the
// decoding workers only.

#include <QByteArray>
#include <QByteArrayView>

namespace quorvane::pictures {

// The text of the first tEXt chunk before IDAT whose keyword is `keyword`, as its bytes (Latin-1
// by the format, though thumbnailers write UTF-8 URIs), at most maxBytes long; null when there is
// none, or when `head` is no PNG or ends before such a chunk is whole.
QByteArray pngText(QByteArrayView head, QByteArrayView keyword, qsizetype maxBytes);

}  // namespace quorvane::pictures
