#include "pictures/core/picture_file.h"

#include <QFileInfo>

#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::picture_file {

void open(QFile& file, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) raise(err::kFileNotFound, "File not found: " + path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) refuse(path);
}

void refuse(const QString& path) { raise(err::kInvalidPicture, "Invalid picture: " + path); }

bool plausible(QSize size, bool streamed) {
    return !size.isEmpty() && size.width() <= limits::kMaxSide &&
           size.height() <= limits::kMaxSide &&
           (streamed || qint64(size.width()) * size.height() <= limits::kMaxPixels);
}

}  // namespace quorvane::picture_file
