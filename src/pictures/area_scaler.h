#pragma once
// The one downscaler: averages a stream of rows into a smaller picture. Every source pixel
// counts in the output pixels it overlaps, weighted by the area it covers (an exact box filter),
// so a picture made smaller keeps its mean everywhere and shows no moiré. Memory: the output
// and one row of sums, whatever the source's size.

#include <QImage>
#include <QRgb>
#include <QSize>

namespace quorvane::pictures {

class AreaScaler {
public:
    // Rows of `source` pixels are averaged into `out` pixels; out is no larger than source on
    // either side. `format` is the output's: Format_ARGB32_Premultiplied or Format_RGB32.
    AreaScaler(QSize source, QSize out,
               QImage::Format format = QImage::Format_ARGB32_Premultiplied);

    // The next source row, from the top: source.width() premultiplied ARGB pixels (the memory
    // layout of Format_ARGB32_Premultiplied). Rows beyond the source's height are ignored.
    void addRow(const QRgb* row);

    int rowsAdded() const;

    // The picture. Output rows that no source row reached (a truncated file) stay transparent
    // black, or black for Format_RGB32.
    QImage take();
};

}  // namespace quorvane::pictures
