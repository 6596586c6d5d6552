/*
 * Judges from the first bytes of a file whether an SVG document follows, without parsing it. Gzip
 * data is first unpacked in memory as far as the head allows, and the result then passes the same
 * test as plain text. Since a head can end anywhere, a word cut off by its end counts as a match.
 */
#include "pictures/formats/svg/svg_head.h"

#include <zlib.h>

#include <array>
#include <cctype>

namespace quorvane::pictures::svg_head {

namespace {

constexpr qsizetype kHeadSize = 64;  // the bytes the loader shows a backend

bool startsWith(QByteArrayView text, QByteArrayView prefix, Qt::CaseSensitivity cs) {
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (cs == Qt::CaseSensitive ? a != b : std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// A prefix of the text: the head may end within it.
bool startsAs(QByteArrayView text, QByteArrayView word, Qt::CaseSensitivity cs) {
    if (text.size() >= word.size()) return startsWith(text, word, cs);
    return startsWith(word, text, cs);
}

}  // namespace

bool showsSvgText(QByteArrayView text) {
    // Keeps the full length, as text shrinks below: 64 spaces leave text empty while whole still
    // counts 64.
    const QByteArrayView whole = text;
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    while (!text.isEmpty() && std::isspace(static_cast<unsigned char>(text.front())))
        text = text.sliced(1);
    // A head of white space alone, the file going on beyond it: the document may start later.
    if (text.isEmpty()) return whole.size() >= kHeadSize;
    // A lone '<' leaves an empty rest, which would match each word below.
    if (text.size() < 2 || text.front() != '<') return false;
    const QByteArrayView rest = text.sliced(1);
    // The element name must end after svg, so svg2 is refused, while sv at the end of the head
    // passes.
    return startsAs(rest, "?xml", Qt::CaseSensitive) || startsAs(rest, "!--", Qt::CaseSensitive) ||
           startsAs(rest, "!DOCTYPE", Qt::CaseInsensitive) ||
           (startsAs(rest, "svg", Qt::CaseSensitive) &&
            (rest.size() <= 3 || rest[3] == '>' || rest[3] == '/' || rest[3] == ':' ||
             std::isspace(static_cast<unsigned char>(rest[3])))) ||
           // A prefixed root element: <svg:svg ...>
           startsAs(rest, "svg:svg", Qt::CaseSensitive);
}

bool showsSvg(QByteArrayView head) {
    if (!head.startsWith("\x1F\x8B\x08")) return showsSvgText(head);
    std::array<unsigned char, 256> text{};
    z_stream stream{};
    // Adding 16 makes zlib expect a gzip wrapper; the zeroed stream selects its default
    // allocators.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
    stream.avail_in = uInt(head.size());
    stream.next_out = text.data();
    stream.avail_out = uInt(text.size());
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    const qsizetype got = qsizetype(text.size() - stream.avail_out);
    inflateEnd(&stream);
    // Z_BUF_ERROR only says that no further progress is possible with this head, so whatever was
    // unpacked is still judged.
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || got == 0)
        return true;
    return showsSvgText(QByteArrayView(reinterpret_cast<const char*>(text.data()), got));
}

}  // namespace quorvane::pictures::svg_head
