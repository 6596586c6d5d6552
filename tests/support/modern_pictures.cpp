/*
 * Makes a picture file by writing the source image as a PNG or JPEG next to the target and running
 * a command-line encoder on it. The result pairs the file's path with the image a correct decoder
 * should show, turned when the file carries a rotation. The path is set last and only on success,
 * so callers check it before they use the file.
 */
#include "support/modern_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImageWriter>
#include <QProcess>
#include <QTransform>

#include "support/test_pictures.h"

namespace quorvane::testing {

namespace {

// Waits up to two minutes and returns true only for a normal exit with code 0. A program that
// cannot be started also fails the wait.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A PNG of the image, carrying the profile when there is one.
bool writePng(const QString& path, QImage image, const QByteArray& icc) {
    // This labels the pixels with the colour space without converting them, so they must already
    // be in that profile. The image is a copy, and the caller's stays unlabelled.
    if (!icc.isEmpty()) image.setColorSpace(QColorSpace::fromIccProfile(icc));
    QImageWriter writer(path, "png");
    return writer.write(image);
}

QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 95);
    return bytes;
}

}  // namespace

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // Little-endian TIFF header, one IFD with one entry: Orientation (0x0112), SHORT, 1 value.
    const char tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0,  // header, IFD at 8
                         1,    0,                        // one entry
                         0x12, 0x01, 3,  0, 1, 0, 0, 0, char(orientation),
                         0,    0,    0,  0, 0, 0, 0};  // no next IFD
    // The sizes are given explicitly because the data contains zero bytes, where a plain C string
    // would end.
    QByteArray app1 = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    // A segment's length counts its own two bytes but not the marker: 6 + 26 bytes of data make
    // 34.
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // The first two bytes are the start-of-image marker, which has to stay in front of the new
    // segment.
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

ModernPicture makeModernPicture(const QString& dir, const QString& name, const char* format,
                                const QImage& source, bool turned, const QByteArray& icc) {
    const QString out = QDir(dir).filePath(name + "." + format);
    const QString png = QDir(dir).filePath(name + ".source.png");
    ModernPicture made{{}, source};
    const QString type = QString::fromLatin1(format);
    bool ok = false;
    if (type == "heic") {
        // The encoder runs only if its input was written.
        ok = writePng(png, source, icc) && run("heif-enc", {"-q", "95", "-o", out, png});
    } else if (type == "avif") {
        QStringList arguments = {"-s", "8", "--min", "0", "--max", "8"};
        if (turned) {
            arguments << "--irot"
                      << "1";
            // Qt's positive angles turn clockwise, so -90 matches the anticlockwise irot of 1: a
            // 40x30 source is expected as 30x40.
            made.expected = source.transformed(QTransform().rotate(-90));
        }
        ok = writePng(png, source, icc) && run("avifenc", arguments << png << out);
    } else if (type == "jxl") {
        if (turned) {
            // cjxl keeps a JPEG's EXIF orientation when it recompresses the JPEG losslessly.
            const QString jpg = QDir(dir).filePath(name + ".source.jpg");
            // Orientation 6 tells a viewer to turn the stored pixels 90 degrees clockwise, hence
            // the +90 in the expected image.
            ok = writeBytes(jpg, withExifOrientation(jpegBytes(source), 6)) &&
                 run("cjxl", {jpg, out});
            made.expected = source.transformed(QTransform().rotate(90));
        } else {
            ok = writePng(png, source, icc) && run("cjxl", {png, out, "-d", "0.5"});
        }
    }
    // An unknown format also ends here with ok still false and an empty path.
    if (ok) made.path = out;
    return made;
}

}  // namespace quorvane::testing
