#pragma once
// Pictures with metadata, made at test time: small pictures written by Qt or the formats'
// encoders, their metadata written by exiftool.
#include <QString>
#include <QStringList>

namespace quorvane::testing {

// Runs exiftool with `arguments` on the file at path, in place. True when it wrote the file.
bool exiftool(const QString& path, const QStringList& arguments);

// The camera's tags: make, model, lens, 1/250 s, f/2.8, ISO 400, 50 mm (75 mm on 35 mm film),
// flash fired, -0.7 EV, taken 24.12.2026 18:30:05 at +01:00, at 46.49861 N 11.35472 E and 262 m,
// with artist and copyright.
QStringList cameraTags();

// A JPEG of `width` x `height` pixels with the camera's tags, at dir/name. Empty when it failed.
QString makeCameraJpeg(const QString& dir, const QString& name, int width = 96, int height = 64);

}  // namespace quorvane::testing
