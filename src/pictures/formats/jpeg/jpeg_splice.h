#pragma once
// A JPEG stream that starts at an MCU row of a file, for libjpeg: the file's markers with the
// frame's height cut to the rows from there on, then a few rows made here, then the file's coded
// data from the row's first bit. The made rows bring the decoder to the state the row starts in:
// their DC differences give each component's DC value there, they end at the bit of a byte the
// row starts at (a few AC coefficients more or less make them the right length), and restart
// markers come where the file has them. Their pixels are never shown: the caller skips them,
// and the row after them is decoded only so that the rows below it are upsampled as from the
// top. Rows from there on are bit for bit those of the whole file.

#include <QIODevice>
#include <optional>
#include <vector>

#include "pictures/formats/jpeg/jpeg_decompressor.h"
#include "pictures/formats/jpeg/jpeg_row_index.h"

namespace quorvane::pictures {

struct JpegSplice {
    std::vector<SourcePiece> pieces;  // what libjpeg reads
    int height = 0;                   // the stream's picture height
    int shift = 0;                    // the file's row that is the stream's row 0
    int madeRows = 0;                 // the stream's rows before the file's rows start
};

// Where a stream for a part from MCU row `row` on starts: the file's row (`row`, or one a little
// above when restart markers would need too many made rows) and how many rows are made before
// it, so that the made ones end at the file's restart markers, by number too. Nothing for the
// first row.
struct SpliceStart {
    int row = 0;
    int madeRows = 1;
};
std::optional<SpliceStart> spliceStart(const JpegScanLayout& layout, int row);

// The stream from `start` in the file on the device, whose entry in the index is `entry`;
// nothing when the file's tables cannot write the made rows.
std::optional<JpegSplice> spliceAt(const JpegRowIndex& index, SpliceStart start,
                                   const JpegRowEntry& entry, QIODevice& device);

// The same from row `row` (at least 1) of a file without restart markers for a part of the
// columns: in each row only the MCUs from column `from` up to `to` are the file's, with the
// points `rows` gives for them (the index's spans, from `row` on), the others are made. The rows
// of the part are bit for bit those of the whole file where the part's columns have an MCU of the
// file's on either side.
std::optional<JpegSplice> spliceColumns(const JpegRowIndex& index, int row,
                                        const std::vector<JpegRowIndex::Span>& rows, int from,
                                        int to, QIODevice& device);

}  // namespace quorvane::pictures
