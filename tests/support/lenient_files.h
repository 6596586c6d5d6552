#pragma once
// Real-world files that break a rule of their format although they can be read: made by the
// tests from files their encoders write, by editing a few of their bytes.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace quorvane::testing {

// An ISO media file (HEIF, AVIF) with the major brand of its ftyp box replaced by `major`, and
// each compatible brand `from` (if given) replaced by `to`. Empty when it has no ftyp box.
QByteArray withBrands(const QByteArray& file, const char* major, const char* from = nullptr,
                      const char* to = nullptr);

// An AVIF whose alpha item (the one with an auxC property) has no pixi property: its pixi box
// becomes a free box of the same size, so that nothing after it moves. Empty when the file has
// no such item, or its pixi box is shared with another item.
QByteArray withoutAlphaPixi(const QByteArray& avif);

// Where an indexed PNG keeps its transparency: nowhere, after its palette as it must, or before
// it.
enum class PaletteTransparency { None, AfterPalette, BeforePalette };

// An 8-bit indexed PNG of four colours in diagonal bands, the second colour half transparent and
// the third fully transparent where the tRNS chunk applies. `animated`: an APNG of two frames of
// the same picture, the first being the default image.
QByteArray palettePng(QSize size, PaletteTransparency transparency, bool animated = false);

// What palettePng() shows: its colours, premultiplied by their transparency when `transparent`
// (Format_ARGB32_Premultiplied), else opaque (Format_RGB32).
QImage palettePicture(QSize size, bool transparent);

}  // namespace quorvane::testing
