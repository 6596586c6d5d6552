// The picture loader over any bytes as a file: a picture or a failure (VbError 481), never a
// crash, and memory bounded by the loader's limits (run with -rss_limit_mb and -malloc_limit_mb,
// as script/fuzz does). The input is written to a file and measured, fitted and decoded as the
// main window and the full view do; the JPEG frame reader also gets the bytes directly.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pictures/formats/jpeg/jpeg_frame.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "viewer/view/fit_picture.h"

using namespace quorvane;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "picture_loader_fuzz: %s\n", what);
    std::abort();
}

QString inputPath;

// Where the picture is shown, by the input's size: the main window's fitted image control, the
// full view's, or the picture's own size; always on a 1920 x 1080 screen.
struct View {
    double boxWidth, boxHeight;  // the fit box, twips
};
const View kViews[] = {{5055, 3495}, {12780, 8500}};

void load(const QString& path, size_t size) {
    Picture picture = picture_loader::open(path);
    check(!picture.isEmpty(), "a file gave the empty picture");
    check(picture.size.width() <= picture_loader::kMaxSide &&
              picture.size.height() <= picture_loader::kMaxSide,
          "a side beyond the limit passed the header check");
    QSize shown;  // invalid: the picture's own size
    if (size % 3 < 2) {
        const View& view = kViews[size % 3];
        shown = fitImageSize(PictureBox::outerSizeFor(picture.size), view.boxWidth, view.boxHeight);
    }
    picture_loader::decode(picture, shown, QSize(1920, 1080));
    check(!picture.pixels.isNull(), "decoded without pixels");
    // A drawing is drawn at the size it is shown at, above its own size too.
    check(picture.scalable || (picture.pixels.width() <= picture.size.width() &&
                               picture.pixels.height() <= picture.size.height()),
          "more pixels than the picture has");
    check(picture.pixels.width() <= std::max(picture.size.width(), 1920) &&
              picture.pixels.height() <= std::max(picture.size.height(), 1080),
          "more pixels than the picture has or the screen shows");
    check(QRect(QPoint(), picture.size).contains(picture.shownRegion()),
          "region outside the picture");
    check(picture.pixels.sizeInBytes() <= picture_loader::kMaxDecodedBytes,
          "pixels beyond the decode limit");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // image plugins are found through it
    const QString dir = QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
    inputPath =
        dir + QStringLiteral("/quorvane-picture-fuzz-%1").arg(QCoreApplication::applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (const std::optional<JpegFrame> frame = readJpegFrame(buffer)) {
        check(frame->coefficientBytes() >= 0, "negative coefficient bytes");
    }

    {
        QFile file(inputPath);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        check(file.write(bytes) == bytes.size(), "cannot write the input");
    }
    try {
        load(inputPath, size);
    } catch (const VbError& error) {
        check(error.number() == err::kInvalidPicture, "a failure other than 481 for a file");
    }
    return 0;
}
