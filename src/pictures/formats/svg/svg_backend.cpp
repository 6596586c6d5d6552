// SVG and SVGZ pictures through librsvg, drawn with cairo straight into the delivered image at the
// size they are shown: a vector picture is scalable, so a region at any scale is drawn anew, as
// sharp as the screen shows it, and never enlarged from fewer pixels.
//
// librsvg is handed the file's bytes and no base file or URI, so it resolves no reference at all:
// no neighbour file, no file: or network URL, no XInclude; only data: URLs within the file draw.

#include <librsvg/rsvg.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

#include "pictures/core/backends.h"
#include "pictures/core/library_log.h"
#include "pictures/core/limits.h"
#include "pictures/formats/svg/svg_head.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid SVG picture"); }

// The longer side of a picture that gives no size of its own (no width, height or viewBox).
constexpr double kUnsizedSide = 1024;

// CSS's pixels per inch, for sizes in absolute units.
constexpr double kDotsPerInch = 96;

// The most bytes read from a file: SVG is text, and no real drawing comes near this.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// librsvg's and GLib's messages about a file say nothing the user needs (a refused file beeps):
// they go to the library log, as GLib's plain and its structured messages.
void toLog(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    logLibrary(domain ? domain : "GLib", message);
}
GLogWriterOutput toLogWriter(GLogLevelFlags, const GLogField* fields, gsize count, gpointer) {
    const char* domain = "GLib";
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        const bool text = fields[i].length < 0;
        if (text && qstrcmp(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = static_cast<const char*>(fields[i].value);
        if (text && qstrcmp(fields[i].key, "MESSAGE") == 0)
            message = static_cast<const char*>(fields[i].value);
    }
    logLibrary(domain, message);
    return G_LOG_WRITER_HANDLED;
}

// The parsed document. librsvg unpacks a gzip stream (SVGZ) itself.
Handle parse(const QByteArray& bytes) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes.constData(), gssize(bytes.size()), nullptr);
    GError* error = nullptr;
    // No base file: librsvg then refuses every reference that would leave the file.
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    const std::unique_ptr<GError, ErrorDeleter> owned(error);
    if (!handle) notReadable();
    rsvg_handle_set_dpi(handle, kDotsPerInch);
    return Handle(handle);
}

QByteArray contents(QIODevice& device) {
    if (device.size() > kMaxFileBytes) notReadable();
    QByteArray bytes = device.read(kMaxFileBytes);
    if (bytes.isEmpty()) notReadable();
    return bytes;
}

// How the document is drawn: the viewport it is laid out in and the part of that viewport the
// picture's stored pixels show.
struct Layout {
    RsvgRectangle viewport{0, 0, 0, 0};
    RsvgRectangle shown{0, 0, 0, 0};
    QSize stored;
};

bool finite(const RsvgRectangle& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

QSize roundedSize(double width, double height) {
    if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height) ||
        width > limits::kMaxSide || height > limits::kMaxSide)
        notReadable();
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

// A size in absolute units is its size; without one the viewBox's size in user units (one a
// pixel); without either the extent of what it draws, at kUnsizedSide on its longer side.
Layout layoutOf(RsvgHandle* handle) {
    Layout layout;
    double width = 0, height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        layout.stored = roundedSize(width, height);
        layout.viewport = {0, 0, width, height};
        layout.shown = layout.viewport;
        return layout;
    }
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                         &viewBox);
    if (hasViewBox && finite(viewBox) && viewBox.width > 0 && viewBox.height > 0) {
        layout.stored = roundedSize(viewBox.width, viewBox.height);
        layout.viewport = {0, 0, viewBox.width, viewBox.height};
        layout.shown = layout.viewport;
        return layout;
    }
    layout.viewport = {0, 0, kUnsizedSide, kUnsizedSide};
    RsvgRectangle ink{}, logical{};
    if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &layout.viewport, &ink, &logical,
                                           nullptr) &&
        finite(logical) && logical.width > 0 && logical.height > 0) {
        const double scale = kUnsizedSide / std::max(logical.width, logical.height);
        layout.stored = roundedSize(logical.width * scale, logical.height * scale);
        layout.shown = logical;
    } else {
        layout.stored = QSize(int(kUnsizedSide), int(kUnsizedSide));
        layout.shown = layout.viewport;
    }
    return layout;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

// Draws the stored picture's `clip` into an image of `out` pixels.
QImage render(RsvgHandle* handle, const Layout& layout, QRect clip, QSize out) {
    QImage image(out, decodedFormat(true));
    if (image.isNull()) notReadable();
    image.fill(Qt::transparent);
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, out.width(),
                                            out.height(), int(image.bytesPerLine())));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) notReadable();
    {
        const std::unique_ptr<cairo_t, CairoDeleter> cairo(cairo_create(surface.get()));
        // Output pixels per stored pixel, then stored pixels per unit of the shown viewport.
        cairo_scale(cairo.get(), double(out.width()) / clip.width(),
                    double(out.height()) / clip.height());
        cairo_translate(cairo.get(), -clip.x(), -clip.y());
        cairo_scale(cairo.get(), layout.stored.width() / layout.shown.width,
                    layout.stored.height() / layout.shown.height);
        cairo_translate(cairo.get(), -layout.shown.x, -layout.shown.y);
        GError* error = nullptr;
        const bool drawn =
            rsvg_handle_render_document(handle, cairo.get(), &layout.viewport, &error);
        const std::unique_ptr<GError, ErrorDeleter> owned(error);
        if (!drawn || cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) notReadable();
    }
    cairo_surface_flush(surface.get());
    return image;
}

// A picture of `format` (PNG or JPEG) as a data: URL of one pixel.
QByteArray dataUrl(const char* format) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, format);
    return "data:image/" + QByteArray(format).toLower() + ";base64," + bytes.toBase64();
}

// A GIF of one transparent pixel, which Qt does not write.
constexpr char kGifUrl[] =
    "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// An SVG with an embedded PNG, JPEG and GIF, and a line of text: drawing it loads gdk-pixbuf's
// image loaders and the fonts before the worker is locked down.
QByteArray warmUp() {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)";
    for (const QByteArray& url : {dataUrl("PNG"), dataUrl("JPEG"), QByteArray(kGifUrl)})
        svg += R"(<image width="1" height="1" href=")" + url + R"("/>)";
    return svg + R"(<text x="0" y="4" font-size="4">a</text></svg>)";
}

class SvgBackend final : public Backend {
public:
    const char* name() const override { return "svg"; }

    // The document is drawn into the delivered pixels: memory for the output alone, whatever
    // size the picture claims.
    bool streamsRows() const override { return true; }

    QList<QByteArray> mimeTypes() const override {
        return {"image/svg+xml", "image/svg+xml-compressed"};
    }

    bool recognises(QByteArrayView head) const override { return svg_head::showsSvg(head); }

    void prepare() const override {
        g_log_set_default_handler(toLog, nullptr);
        g_log_set_writer_func(toLogWriter, nullptr, nullptr);
        try {
            const Handle handle = parse(warmUp());
            const Layout layout = layoutOf(handle.get());
            render(handle.get(), layout, QRect(QPoint(), layout.stored), layout.stored);
        } catch (const VbError&) {
            // A library without some loader refuses such pictures later; nothing to prepare.
        }
    }

    Header readHeader(QIODevice& device) const override {
        const Handle handle = parse(contents(device));
        Header header;
        header.stored = layoutOf(handle.get()).stored;
        header.scalable = true;
        return header;
    }

    // `out` may be larger than `clip`: the region is drawn at that scale.
    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const Handle handle = parse(contents(device));
        const Layout layout = layoutOf(handle.get());
        if (layout.stored != header.stored || clip.isEmpty() || out.isEmpty()) notReadable();
        return render(handle.get(), layout, clip, out);
    }
};

}  // namespace

const Backend& svgBackend() {
    static const SvgBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
