#include "pictures/bundled_photo.h"

#include "pictures/picture_loader.h"
#include "platform/errors.h"

namespace quorvane {

void showStretchedPhoto(ImageControl* image, const QString& resource) {
    image->setStretch(true);
    ErrorsIgnored ignored;
    ignored([&] {
        Picture photo = picture_loader::open(resource);
        picture_loader::decode(photo, image->size() * image->devicePixelRatioF());
        image->setPicture(std::move(photo));
    });
}

}  // namespace quorvane
