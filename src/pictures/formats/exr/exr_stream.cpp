/*
 * Lets the EXR library read and seek on a QIODevice, turning short reads and unreachable positions
 * into Iex exceptions.
 */
#include "pictures/formats/exr/exr_stream.h"

#include <Iex.h>

namespace quorvane::pictures {

ExrStream::ExrStream(QIODevice& device) : Imf::IStream("picture"), device_(device) {}

bool ExrStream::read(char c[], int n) {
    if (n < 0 || device_.read(c, n) != n) throw Iex::InputExc("The file ends early");
    return !device_.atEnd();
}

uint64_t ExrStream::tellg() { return uint64_t(std::max<qint64>(device_.pos(), 0)); }

void ExrStream::seekg(uint64_t pos) {
    // A position equal to the size passes this check; only one beyond it fails.
    if (pos > uint64_t(std::max<qint64>(device_.size(), 0)) || !device_.seek(qint64(pos)))
        throw Iex::InputExc("A position outside the file");
}

}  // namespace quorvane::pictures
