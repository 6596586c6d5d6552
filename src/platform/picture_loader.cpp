/*
 * Reads a picture in two steps that share the same reader settings. The first checks the file and
 * records its upright size without decoding pixels; the second opens the file again and fills in
 * the pixels. The size from the first step is what the second scales from, so open() must come
 * before decode().
 */
#include "platform/picture_loader.h"

#include <QFileInfo>
#include <QImageReader>

#include "platform/errors.h"

namespace quorvane::picture_loader {

namespace {

// Orientations that turn the picture by 90 degrees swap its stored width and height.
bool swapsAxes(QImageIOHandler::Transformations transformation) {
    // The 270 degree turn and the mirrored quarter turns contain this bit too.
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

void prepare(QImageReader& reader) {
    // The transform is applied by read(), while size() still reports the stored size, so both
    // callers swap the axes themselves.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
}

}  // namespace

Picture open(const QString& path) {
    Picture picture;
    picture.path = path;
    if (path.isEmpty()) return picture;
    QFileInfo info(path);
    if (!info.exists()) raise(err::kFileNotFound, "File not found: " + path);
    if (!info.isFile()) raise(err::kInvalidPicture, "Invalid picture: " + path);

    QImageReader reader(path);
    prepare(reader);
    QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty())
        raise(err::kInvalidPicture, "Invalid picture: " + path);
    // A stored 4000 x 3000 picture with a quarter turn is recorded as 3000 x 4000.
    picture.size = swapsAxes(reader.transformation()) ? stored.transposed() : stored;
    return picture;
}

void decode(Picture& picture, QSize shown) {
    if (picture.isEmpty()) return;
    QImageReader reader(picture.path);
    prepare(reader);
    const bool swap = swapsAxes(reader.transformation());
    QSize stored = reader.size();
    if (!stored.isValid()) raise(err::kInvalidPicture, "Invalid picture: " + picture.path);

    // Decode at the smallest size that still covers what is shown; the scaled size applies
    // before the orientation, hence the swap.
    QSize target = picture.size;
    // Expanding keeps both sides covered: 4000 x 3000 shown at 800 x 300 decodes to 800 x 600. If
    // either side is not smaller, the full size is kept.
    if (shown.isValid() && shown.width() < picture.size.width() &&
        shown.height() < picture.size.height())
        target = picture.size.scaled(shown, Qt::KeepAspectRatioByExpanding);
    if (target != picture.size) reader.setScaledSize(swap ? target.transposed() : target);

    QImage image = reader.read();
    if (image.isNull()) raise(err::kInvalidPicture, "Invalid picture: " + picture.path);
    picture.pixels = std::move(image);
}

}  // namespace quorvane::picture_loader
