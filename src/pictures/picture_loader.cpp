#include "pictures/picture_loader.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <utility>

#include "pictures/colour/colour.h"
#include "pictures/core/area_scaler.h"
#include "pictures/core/backend.h"
#include "pictures/core/head_cache.h"
#include "pictures/core/picture_file.h"
#include "pictures/core/region_request.h"
#include "platform/errors.h"

namespace quorvane::picture_loader {

namespace {

using Transformations = QImageIOHandler::Transformations;
using pictures::Backend;
using pictures::Header;

constexpr qint64 kMiB = qint64(1) << 20;

void prepare(QImageReader& reader) {
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
}

// Orientations that turn the picture by 90 degrees swap its stored width and height.
bool swapsAxes(Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize upright(QSize stored, Transformations transformation) {
    return swapsAxes(transformation) ? stored.transposed() : stored;
}

// The stored size from the header. Qt gives a top-down BMP a negative height.
QSize headerSize(QImageReader& reader) {
    const QSize size = reader.size();
    if (size == QSize()) return size;  // the reader does not know
    return QSize(std::abs(size.width()), std::abs(size.height()));
}

// Reads and checks the header: the stored size, or VbError 481 for what is not a picture or
// would take more memory to decode than any real picture.
QSize checkedHeader(QImageReader& reader, const QString& path) {
    // canRead() first: after size() some readers (ICO) no longer find their header.
    if (!reader.canRead()) picture_file::refuse(path);
    // SVG is the SVG backend's alone: what it does not take, Qt's SVG Tiny plugin does not show.
    if (reader.format().startsWith("svg")) picture_file::refuse(path);
    const QSize stored = headerSize(reader);
    // Qt's readers make the whole image.
    if (!picture_file::plausible(stored)) picture_file::refuse(path);
    return stored;
}

// The orientation mirrors and flips the stored image first, then turns it by 90 degrees
// clockwise, which takes the stored point (x, y) to (H - y, x). This maps a rectangle of the
// upright picture to the stored image of size `stored`.
QRect toStored(QRect r, QSize stored, Transformations transformation) {
    int x0 = r.x(), x1 = r.x() + r.width(), y0 = r.y(), y1 = r.y() + r.height();
    if (swapsAxes(transformation))
        std::tie(x0, x1, y0, y1) = std::tuple(y0, y1, stored.height() - x1, stored.height() - x0);
    if (transformation.testFlag(QImageIOHandler::TransformationMirror))
        std::tie(x0, x1) = std::pair(stored.width() - x1, stored.width() - x0);
    if (transformation.testFlag(QImageIOHandler::TransformationFlip))
        std::tie(y0, y1) = std::pair(stored.height() - y1, stored.height() - y0);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The bytes per pixel of the image a decoder allocates: at least 32 bits, since some decoders
// expand the format they report (an ICO of 8-bit colour decodes to ARGB), and for a format they
// do not report the widest that Qt reads (four 32-bit floats).
qint64 bytesPerPixel(const QImageReader& reader) {
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid) return 16;
    return std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// Qt refuses to allocate an image above its allocation limit. The limit is process-wide, so it
// is set to what one read is expected to take, and put back afterwards. Reads that set it take
// turns: the slideshow decodes on a worker thread while the windows decode on the main thread,
// and neither may read under the other's limit or leave it behind.
class AllocationLimit {
public:
    explicit AllocationLimit(qint64 bytes)
        : turn_(mutex()), previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(int((bytes + kMiB - 1) / kMiB) + 1);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(previous_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> turn_;
    int previous_;
};

// A reader on the file from its start.
void startReader(QImageReader& reader, QIODevice& file, const QString& path) {
    if (!file.seek(0)) picture_file::refuse(path);
    reader.setDevice(&file);
    prepare(reader);
}

// The backend for the file's format, from its first bytes; null for a format only Qt's image
// plugins read. The file is at its start afterwards.
const Backend* backendFor(QIODevice& file, const QString& path) {
    if (!file.seek(0)) picture_file::refuse(path);
    const Backend* backend = pictures::backendFor(file);
    if (!file.seek(0)) picture_file::refuse(path);
    return backend;
}

// The header through the backend, checked as Qt's are; VbError 481 names the path.
Header checkedHeader(const Backend& backend, QIODevice& file, const QString& path) {
    Header header;
    try {
        header = backend.readHeader(file);
    } catch (const VbError&) {
        picture_file::refuse(path);
    }
    if (!picture_file::plausible(header.stored, backend.streamsRows())) picture_file::refuse(path);
    const qint64 readerAt = file.pos();
    if (!file.seek(0)) picture_file::refuse(path);
    const qint64 working = backend.workingBytes(file, header);
    if (working > limits::kMaxWorkingBytes || !file.seek(readerAt)) picture_file::refuse(path);
    return header;
}

// A decoded image made smaller by the area downscaler, row by row, so that no second full-size
// copy is made for a format the downscaler does not take directly.
QImage areaScaled(const QImage& image, QSize out) {
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = pictures::decodedFormat(alpha);
    pictures::AreaScaler scaler(image.size(), out, format);
    for (int y = 0; y < image.height(); ++y) {
        if (image.format() == format) {
            scaler.addRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)));
            continue;
        }
        const QImage row(image.constScanLine(y), image.width(), 1, image.bytesPerLine(),
                         image.format(), nullptr, nullptr);
        QImage converted = row;
        if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
            image.format() == QImage::Format_MonoLSB)
            converted.setColorTable(image.colorTable());
        converted = converted.convertToFormat(format);
        scaler.addRow(reinterpret_cast<const QRgb*>(converted.constScanLine(0)));
    }
    return scaler.take();
}

// The stored image turned upright: mirrored and flipped first, then turned clockwise.
QImage oriented(QImage image, Transformations transformation) {
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip) image = std::move(image).mirrored(mirror, flip);
    if (swapsAxes(transformation)) image = image.transformed(QTransform().rotate(90));
    return image;
}

// Decodes the request through a backend: the stored clip at the output's stored size, then
// turned upright and converted to sRGB at that size.
void decodeThrough(const Backend& backend, QIODevice& file, Picture& picture, QRect region,
                   QSize wanted) {
    // The file may have changed since open(): its header is checked again.
    const Header header = checkedHeader(backend, file, picture.path);
    if (upright(header.stored, header.orientation) != picture.size)
        picture_file::refuse(picture.path);
    const pictures::RegionRequest request =
        pictures::normalised(picture.size, region, wanted, header.scalable);
    if (request.region.isEmpty()) picture_file::refuse(picture.path);
    const QSize out = request.out;
    if (qint64(out.width()) * out.height() * 4 > kMaxDecodedBytes)
        picture_file::refuse(picture.path);
    const QRect clip = toStored(request.region, header.stored, header.orientation);
    const QSize storedOut = swapsAxes(header.orientation) ? out.transposed() : out;
    pictures::SrgbPreparation colours(header.iccProfile);
    QImage image;
    try {
        if (!file.seek(0)) picture_file::refuse(picture.path);
        image = backend.decode(file, header, clip, storedOut);
    } catch (const VbError&) {
        picture_file::refuse(picture.path);
    }
    if (image.size() != storedOut) picture_file::refuse(picture.path);
    colours.wait();
    image = pictures::toSrgb(std::move(image), header.iccProfile);
    picture.pixels = oriented(std::move(image), header.orientation);
    picture.region = request.region == QRect(QPoint(), picture.size) ? QRect() : request.region;
}

// The decoded image made exactly `out` pixels large: an area average, or, for an image smaller
// than that, a smooth enlargement.
QImage resized(QImage image, QSize out) {
    if (image.width() >= out.width() && image.height() >= out.height()) {
        if (image.size() != out) image = areaScaled(image, out);
        return image;
    }
    return image.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes the request through Qt's image plugins: the whole image, cut to the region.
void decodeThroughQt(QIODevice& file, Picture& picture, const pictures::RegionRequest& request) {
    QImageReader reader;
    startReader(reader, file, picture.path);
    // The file may have changed since open(): its header is checked again.
    const QSize stored = checkedHeader(reader, picture.path);
    if (upright(stored, reader.transformation()) != picture.size)
        picture_file::refuse(picture.path);
    const qint64 bytes = qint64(stored.width()) * stored.height() * bytesPerPixel(reader);
    if (bytes > kMaxDecodedBytes) picture_file::refuse(picture.path);
    QImage image;
    {
        AllocationLimit limit(bytes);
        image = reader.read();
    }
    if (image.isNull()) picture_file::refuse(picture.path);
    const QByteArray icc = image.colorSpace().iccProfile();
    const QRect whole(QPoint(), picture.size);
    if (request.region != whole) image = image.copy(request.region);
    // Colours are converted at the delivered size.
    image = pictures::toSrgb(resized(std::move(image), request.out), icc);
    image.setColorSpace(QColorSpace());
    picture.pixels = std::move(image);
    picture.region = request.region == whole ? QRect() : request.region;
}

}  // namespace

QList<QByteArray> mimeTypes() {
    QList<QByteArray> types = QImageReader::supportedMimeTypes();
    for (const Backend* backend : pictures::backends()) types += backend->mimeTypes();
    return types;
}

QStringList fileMasks() {
    static const QStringList masks = [] {
        QStringList list;
        const QMimeDatabase db;
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            for (const QString& mask : db.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
                if (!list.contains(mask.toLower())) list << mask.toLower();
        for (const Backend* backend : pictures::backends())
            for (const QString& mask : backend->fileMasks())
                if (!list.contains(mask)) list << mask;
        return list;
    }();
    return masks;
}

Picture open(const QString& path) {
    if (path.isEmpty()) return Picture{};
    QFile file(path);
    picture_file::open(file, path);
    return open(file, path);
}

void decode(Picture& picture, QSize shown, QSize visible) {
    if (picture.isEmpty()) return;
    const pictures::RegionRequest request =
        pictures::shownPart(picture.size, shown, visible, picture.scalable);
    decodeRegion(picture, request.region, request.out);
}

void decodeRegion(Picture& picture, QRect region, QSize out) {
    if (picture.isEmpty()) return;
    QFile file(picture.path);
    picture_file::open(file, picture.path);
    decodeRegion(picture, file, region, out);
}

Picture open(QIODevice& device, const QString& path) {
    Picture picture;
    picture.path = path;
    if (path.isEmpty()) return picture;
    pictures::HeadCache file(device);
    if (const Backend* backend = backendFor(file, path)) {
        const Header header = checkedHeader(*backend, file, path);
        picture.size = upright(header.stored, header.orientation);
        picture.scalable = header.scalable;
        return picture;
    }
    QImageReader reader;
    startReader(reader, file, path);
    const QSize stored = checkedHeader(reader, path);
    picture.size = upright(stored, reader.transformation());
    return picture;
}

void decode(Picture& picture, QIODevice& device, QSize shown, QSize visible) {
    if (picture.isEmpty()) return;
    const pictures::RegionRequest request =
        pictures::shownPart(picture.size, shown, visible, picture.scalable);
    decodeRegion(picture, device, request.region, request.out);
}

void decodeRegion(Picture& picture, QIODevice& device, QRect region, QSize out) {
    if (picture.isEmpty()) return;
    pictures::HeadCache file(device);
    if (const Backend* backend = backendFor(file, picture.path))
        return decodeThrough(*backend, file, picture, region, out);
    const pictures::RegionRequest request = pictures::normalised(picture.size, region, out);
    if (request.region.isEmpty()) picture_file::refuse(picture.path);
    decodeThroughQt(file, picture, request);
}

bool holdsWholeFrame(const Picture& picture, QIODevice& device, QRect region, QSize out) {
    if (picture.isEmpty()) return false;
    pictures::HeadCache file(device);
    const Backend* backend = backendFor(file, picture.path);
    if (!backend) return false;
    try {
        const Header header = backend->readHeader(file);
        const pictures::RegionRequest request =
            pictures::normalised(picture.size, region, out, header.scalable);
        if (upright(header.stored, header.orientation) == picture.size &&
            !request.region.isEmpty() && file.seek(0)) {
            const QRect clip = toStored(request.region, header.stored, header.orientation);
            const QSize storedOut =
                swapsAxes(header.orientation) ? request.out.transposed() : request.out;
            return backend->holdsWholeFrame(file, header, clip, storedOut);
        }
    } catch (const VbError&) {
    }
    // The decode refuses the file, whatever its room.
    return !backend->streamsRows();
}

}  // namespace quorvane::picture_loader
