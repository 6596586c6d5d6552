#pragma once
// An OpenEXR file's headers, checked before the library reads them, and what they tell of the
// memory a decode takes.

#include <OpenEXR/ImfHeader.h>

#include <QIODevice>
#include <QSize>
#include <vector>

#include "platform/errors.h"

namespace quorvane::pictures {

// Throws VbError 481.
[[noreturn]] void notAnExr();

// Runs `read`, turning the library's exceptions into VbError 481.
template <typename Read>
auto exrGuarded(Read&& read) {
    try {
        return read();
    } catch (const VbError&) {
        throw;
    } catch (const std::exception&) {
        notAnExr();
    }
}

// The headers of the file's parts (one for a single-part file), from the device's start,
// without the offset tables behind them. Throws VbError 481 for a file that is not a readable
// OpenEXR picture.
std::vector<Imf::Header> exrHeaders(QIODevice& device);

// The size of a data window; VbError 481 for an empty one.
QSize exrSize(const Imath::Box2i& window);

// The lines of a band a scanline file is read in: whole chunks, at least 16 lines.
int exrBandLines(Imf::Compression compression);

// The memory a decode takes beyond its output.
double exrWorkingBytes(const std::vector<Imf::Header>& headers);

}  // namespace quorvane::pictures
