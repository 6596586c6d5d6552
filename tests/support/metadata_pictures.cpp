/*
 * Writes a test picture and then has the external exiftool program put a fixed set of camera tags
 * into it. The picture must exist before the tags are written, because exiftool edits the file in
 * place. A failure in either step reaches the caller as an empty path.
 */
#include "support/metadata_pictures.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include "support/test_pictures.h"

namespace quorvane::testing {

// The arguments go to the program as a list without a shell, so values with spaces need no
// quoting. A program that cannot be started, runs longer than 60 seconds, crashes or exits with
// another code than 0 gives false.
bool exiftool(const QString& path, const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} +
                   arguments + QStringList{path});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

QStringList cameraTags() {
    return {QStringLiteral("-Make=Quorvane Optics"),
            QStringLiteral("-Model=Quorvane Optics QX-7"),
            QStringLiteral("-LensModel=QO 50mm F1.8"),
            QStringLiteral("-ExposureTime=1/250"),
            QStringLiteral("-FNumber=2.8"),
            QStringLiteral("-ISO=400"),
            QStringLiteral("-FocalLength=50"),
            QStringLiteral("-FocalLengthIn35mmFormat=75"),
            QStringLiteral("-EXIF:Flash#=1"),
            QStringLiteral("-ExposureCompensation=-0.7"),
            QStringLiteral("-DateTimeOriginal=2026:12:24 18:30:05"),
            QStringLiteral("-OffsetTimeOriginal=+01:00"),
            QStringLiteral("-GPSLatitude=46.49861"),
            QStringLiteral("-GPSLatitudeRef=N"),
            QStringLiteral("-GPSLongitude=11.35472"),
            QStringLiteral("-GPSLongitudeRef=E"),
            QStringLiteral("-GPSAltitude=262"),
            QStringLiteral("-GPSAltitudeRef=0"),
            QStringLiteral("-Artist=Erika Muster"),
            QStringLiteral("-Copyright=© 2026 Erika Muster")};
}

QString makeCameraJpeg(const QString& dir, const QString& name, int width, int height) {
    const QString path = QDir(dir).filePath(name);
    if (!writePicture(path, makeTestImage(QSize(width, height)), "jpeg")) return {};
    return exiftool(path, cameraTags()) ? path : QString();
}

}  // namespace quorvane::testing
