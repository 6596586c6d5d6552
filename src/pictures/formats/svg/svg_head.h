#pragma once
// Whether the first bytes of a file show an SVG document: XML text, or a gzip stream (SVGZ)
// whose first unpacked bytes are. No other picture format starts with either.

#include <QByteArrayView>

namespace quorvane::pictures::svg_head {

// Text that starts, after a byte order mark and white space, with an XML declaration, a
// comment, a document type or an <svg> element; or a whole head (64 bytes) of white space.
bool showsSvgText(QByteArrayView text);

// `head` (the file's first 64 bytes, or all of a shorter file) as SVG text or as gzip of it.
// A gzip stream whose head unpacks to no text yet (a long file name, a large code table) or
// does not unpack at all is taken as SVGZ as well, to be refused if it is none: no other
// picture is stored gzipped.
bool showsSvg(QByteArrayView head);

}  // namespace quorvane::pictures::svg_head
