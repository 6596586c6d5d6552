#pragma once
// The JPEG row indexes this process has learnt, for the few files decoded last (at most 4, in
// no more than 8 MB together unless the newest alone takes more): a decoding worker lives for
// many requests, and every zoom into a picture asks it for parts of the same file. A file is
// known by its identity as learned_cache tells it (device, inode, size, times of change) and by
// its first bytes, so that a file changed in any way gets a new index. Apart from learned_cache,
// since an index grows with each decode that reaches further down the file.

#include <QIODevice>
#include <memory>

#include "pictures/formats/jpeg/jpeg_row_index.h"

namespace quorvane::pictures::jpeg_index_cache {

// The index of the JPEG read through `device` (a file, or a HeadCache of one), whose layout is
// `layout`: the one learnt before for the same file, or a new one that is kept. A device that is
// no file gets a new one, kept by nobody. Nothing when the layout's tables are unusable.
std::shared_ptr<JpegRowIndex> indexFor(QIODevice& device, const JpegScanLayout& layout);

// Whether decodes start from the index at all (by default they do); off, every JPEG decodes
// from the top. For tests and measurements.
void setUsed(bool used);
bool used();

// How many decodes started at a row of an index so far. For tests.
int decodesFromIndex();
void countDecodeFromIndex();

}  // namespace quorvane::pictures::jpeg_index_cache
