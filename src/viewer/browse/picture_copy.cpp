#include "viewer/browse/picture_copy.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

#include "pictures/picture_loader.h"
#include "pictures/worker/worker_pool.h"
#include "platform/busy_scope.h"
#include "platform/file_names.h"

namespace quorvane::picture_copy {

QSize copiedSize(QSize size) {
    constexpr qint64 kBytesPerPixel = 4;
    const qint64 bytes = qint64(size.width()) * size.height() * kBytesPerPixel;
    if (size.isEmpty() || bytes <= picture_loader::kMaxDecodedBytes) return size;
    const double scale = std::sqrt(double(picture_loader::kMaxDecodedBytes) / double(bytes));
    return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
}

void copyToClipboard(const QString& path) {
    // Decoded on a thread of its own while the windows go on painting.
    auto decoded = std::make_shared<Picture>();
    BusyScope busy;
    if (!busy.waitFor([path, decoded] {
            *decoded = worker_pool::open(path);
            worker_pool::decode(*decoded, copiedSize(decoded->size));
        }))
        return;  // abandoned with Esc: nothing is copied
    const Picture& picture = *decoded;
    auto* data = new QMimeData;
    data->setImageData(picture.pixels);
    // The URL carries the path's bytes, percent-encoded, so that a name that is not UTF-8 names
    // the same file to whoever pastes it.
    const QByteArray bytes = file_names::toLocalBytes(QFileInfo(path).absoluteFilePath());
    data->setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/!$&'()*+,;=:@"))});
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

}  // namespace quorvane::picture_copy
