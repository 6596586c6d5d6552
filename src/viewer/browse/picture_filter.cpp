/*
 * Appends one more description and mask pair, such as "|Alle Bilder|*.jpg;*.png", to the filter.
 */
#include "viewer/browse/picture_filter.h"

#include "pictures/picture_loader.h"

namespace quorvane {

QString withAllPictures(const QString& filter) {
    return filter + QStringLiteral("|Alle Bilder|") + picture_loader::fileMasks().join(';');
}

}  // namespace quorvane
