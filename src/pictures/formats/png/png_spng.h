#pragma once
// A PNG's rows through libspng, converted to premultiplied ARGB and streamed into the
// downscaler: the one path that turns PNG samples into pixels, for the file itself and for the
// PNG of its lower rows that a resumed decode hands on.

#include <spng.h>

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>

namespace quorvane::pictures {

[[noreturn]] void notAPng();

struct SpngContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

// Reads a QIODevice (the `user` pointer) for libspng.
int readSpngDevice(spng_ctx*, void* user, void* dest, size_t length);

// A decoder reading what `read` delivers, with its IHDR read and checked. Throws VbError 481.
SpngContext startSpng(spng_rw_fn* reader, void* user, spng_ihdr& ihdr);

// Decodes `clip` of the PNG that `reader` delivers into `out` pixels, as Backend::decode() does:
// a PNG cut short gives the rows so far; throws VbError 481 for one that is damaged or gives no
// row, or, with `stored` valid, whose size is another.
QImage decodeWithSpng(spng_rw_fn* reader, void* user, QSize stored, QRect clip, QSize out);

}  // namespace quorvane::pictures
