/*
 * Opens and decodes a resource in one guarded step; pixels is assigned last, so an earlier error
 * leaves it null.
 */
#include "pictures/bundled_photo.h"

#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane {

QImage bundledPhoto(const QString& resource, QSize shown) {
    QImage pixels;
    ErrorsIgnored ignored;
    ignored([&] {
        Picture photo = picture_loader::open(resource);
        picture_loader::decode(photo, shown);
        pixels = std::move(photo.pixels);
    });
    return pixels;
}

}  // namespace quorvane
