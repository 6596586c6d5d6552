#pragma once
// The program's own photographs (the splash and about windows'), from its resources.

#include <QImage>
#include <QSize>
#include <QString>

namespace quorvane {

// The bundled photograph `resource` decoded at `shown` device pixels, stretched to them; a null
// image when it cannot be read.
QImage bundledPhoto(const QString& resource, QSize shown);

}  // namespace quorvane
