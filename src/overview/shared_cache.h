#pragma once
// The freedesktop shared thumbnail cache, read only: a file's thumbnails lie in
// $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/ (128, 256, 512 and 1024 pixels a
// side at most) as MD5(URI).png, and one is valid when its Thumb::URI text is the file's URI and
// its Thumb::MTime the file's modification time in seconds. The PNGs themselves are read by the
// decoding workers, like any picture.

#include <QString>
#include <QStringList>

namespace quorvane::shared_cache {

// The cache's folder: $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails without it.
QString folder();

// The file URI of an absolute path, each byte outside the unreserved and path characters
// %-escaped, as thumbnailers write it.
QString uriFor(const QString& absolutePath);

// The thumbnails that may hold path's at `needed` pixels a side or more, the smallest first.
QStringList candidates(const QString& cacheFolder, const QString& absolutePath, int needed);

// Whether a thumbnail's texts say it is of the file with that URI and modification time.
bool valid(const QString& thumbUri, const QString& thumbMTime, const QString& uri,
           qint64 modifiedSeconds);

}  // namespace quorvane::shared_cache
