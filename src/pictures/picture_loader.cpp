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

#include "pictures/area_scaler.h"
#include "pictures/backend.h"
#include "pictures/colour.h"
#include "pictures/head_cache.h"
#include "pictures/jpeg_colour.h"
#include "pictures/jpeg_frame.h"
#include "pictures/picture_file.h"
#include "pictures/region_request.h"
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

// libjpeg's working memory for the file: all DCT coefficients when it has more than one scan.
// A header that cannot be walked counts as the worst case, three full-size components.
// The reader goes on from where it was in the file afterwards.
qint64 jpegWorkingBytes(QIODevice& file, QSize stored) {
    const qint64 readerAt = file.pos();
    if (!file.seek(0)) return 0;
    const std::optional<JpegFrame> frame = readJpegFrame(file);
    file.seek(readerAt);
    if (!frame) return qint64(stored.width()) * stored.height() * 3 * 2;
    return frame->multiScan ? frame->coefficientBytes() : 0;
}

// Reads and checks the header: the stored size, or VbError 481 for what is not a picture or
// would take more memory to decode than any real picture.
QSize checkedHeader(QImageReader& reader, QIODevice& file, const QString& path) {
    // canRead() first: after size() some readers (ICO) no longer find their header.
    if (!reader.canRead()) picture_file::refuse(path);
    const QSize stored = headerSize(reader);
    // libjpeg streams a JPEG's rows (and decodes it at a reduced scale or clipped); Qt's other
    // readers make the whole image.
    const bool jpeg = reader.format() == "jpeg";
    if (!picture_file::plausible(stored, jpeg)) picture_file::refuse(path);
    if (jpeg) {
        const qint64 working = jpegWorkingBytes(file, stored);
        if (working > kMaxJpegWorkingBytes) picture_file::refuse(path);
    }
    return stored;
}

// The orientation mirrors and flips the stored image first, then turns it by 90 degrees
// clockwise, which takes the stored point (x, y) to (H - y, x). These map rectangles between
// the stored image of size `stored` and the upright picture.
QRect toUpright(QRect r, QSize stored, Transformations transformation) {
    int x0 = r.x(), x1 = r.x() + r.width(), y0 = r.y(), y1 = r.y() + r.height();
    if (transformation.testFlag(QImageIOHandler::TransformationMirror))
        std::tie(x0, x1) = std::pair(stored.width() - x1, stored.width() - x0);
    if (transformation.testFlag(QImageIOHandler::TransformationFlip))
        std::tie(y0, y1) = std::pair(stored.height() - y1, stored.height() - y0);
    if (swapsAxes(transformation)) return QRect(stored.height() - y1, x0, y1 - y0, x1 - x0);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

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

// What the decoder is asked for: a rectangle of the stored image (null: all of it) read at
// 1/denominator of its size, the part of the upright picture the result shows, and the bytes
// of the image the decoder allocates.
struct Plan {
    QRect clip;
    int denominator = 1;
    QRect covered;
    qint64 bytes = 0;
};

// libjpeg scales by 1/2, 1/4 and 1/8 in its inverse DCT, at hardly more than the cost of
// reading the file. Qt's JPEG reader picks exactly that scale, with no resampling pass of its
// own, when the clip rectangle consists of whole d x d blocks and the scaled size is the clip
// divided by d. The partial block at the right or bottom edge is then left out: less than one
// decoded pixel, which still stands for the whole edge.
template <class OutFor>
Plan planJpeg(QSize stored, Transformations transformation, QRect needed, OutFor outFor) {
    const QRect wanted = toStored(needed, stored, transformation);
    for (int d : {8, 4, 2}) {
        const int wholeWidth = stored.width() / d * d, wholeHeight = stored.height() / d * d;
        const int x0 = wanted.x() / d * d, y0 = wanted.y() / d * d;
        const int x1 = std::min((wanted.x() + wanted.width() + d - 1) / d * d, wholeWidth);
        const int y1 = std::min((wanted.y() + wanted.height() + d - 1) / d * d, wholeHeight);
        if (x1 <= x0 || y1 <= y0) continue;
        const QRect clip(x0, y0, x1 - x0, y1 - y0);
        QRect reach = clip;
        if (x1 == wholeWidth) reach.setRight(stored.width() - 1);
        if (y1 == wholeHeight) reach.setBottom(stored.height() - 1);
        const QRect covered = toUpright(reach, stored, transformation);
        const QSize decoded = upright(clip.size() / d, transformation);
        const QSize out = outFor(covered.size());
        if (decoded.width() >= out.width() && decoded.height() >= out.height())
            return {clip, d, covered, qint64(decoded.width()) * decoded.height() * 4};
    }
    const qint64 bytes = qint64(wanted.width()) * wanted.height() * 4;
    if (wanted == QRect(QPoint(), stored)) return {{}, 1, needed, bytes};
    return {wanted, 1, needed, bytes};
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
    const QByteArray head = file.read(64);
    if (!file.seek(0)) picture_file::refuse(path);
    for (const Backend* backend : pictures::backends())
        if (backend->recognises(head)) return backend;
    return nullptr;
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

// The colours of a JPEG that Qt's reader does not keep: its ICC profile whatever it is, and
// whether it is CMYK. The marker walk is cheap; libjpeg reads the header only for a file with a
// profile or four components. The reader goes on from where it was.
pictures::JpegColour jpegColour(QIODevice& file) {
    const qint64 readerAt = file.pos();
    if (!file.seek(0)) return {};
    const std::optional<JpegFrame> frame = readJpegFrame(file);
    pictures::JpegColour colour;
    if (frame && (frame->iccProfile || frame->components.size() == 4) && file.seek(0))
        colour = pictures::readJpegColour(file);
    file.seek(readerAt);
    return colour;
}

// A CMYK JPEG, decoded through its profile as the plan says. Qt's reader would multiply its
// inks out.
QImage readCmykJpeg(QIODevice& file, const Plan& plan, QSize stored, Transformations transformation,
                    const QByteArray& icc) {
    const int d = plan.denominator;
    const QRect clip = plan.clip.isNull() ? QRect(QPoint(), stored) : plan.clip;
    const QRect scaled(clip.topLeft() / d, clip.size() / d);
    const qint64 readerAt = file.pos();
    if (!file.seek(0)) return {};
    QImage image = pictures::decodeCmykJpeg(file, d, scaled, icc);
    file.seek(readerAt);
    return oriented(std::move(image), transformation);
}

// Decodes the request through a backend: the stored clip at the output's stored size, then
// turned upright and converted to sRGB at that size.
void decodeThrough(const Backend& backend, QIODevice& file, Picture& picture,
                   const pictures::RegionRequest& request) {
    // The file may have changed since open(): its header is checked again.
    const Header header = checkedHeader(backend, file, picture.path);
    if (upright(header.stored, header.orientation) != picture.size)
        picture_file::refuse(picture.path);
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

// What Qt's reader is asked for. A JPEG is clipped and scaled by libjpeg; other decoders read
// the whole image, and what is not needed is cut off afterwards.
Plan planQtRead(QImageReader& reader, QSize stored, Transformations transformation,
                const pictures::RegionRequest& request) {
    const pictures::RegionScale scale = pictures::scaleOf(request);
    if (reader.format() == "jpeg") {
        const Plan plan = planJpeg(stored, transformation, request.region,
                                   [&](QSize part) { return scale.outFor(part); });
        if (!plan.clip.isNull()) reader.setClipRect(plan.clip);
        if (plan.denominator > 1) reader.setScaledSize(plan.clip.size() / plan.denominator);
        return plan;
    }
    const qint64 bytes = qint64(stored.width()) * stored.height() * bytesPerPixel(reader);
    return {{}, 1, QRect(QPoint(), upright(stored, transformation)), bytes};
}

// The image read as planned, made exactly the size the covered part gets at the request's
// scale. The covered part is the region itself unless libjpeg's scale widened it to whole
// blocks.
QImage toRequest(QImage image, Plan& plan, const pictures::RegionRequest& request) {
    if (plan.denominator == 1 && plan.covered != request.region) {
        image = image.copy(request.region);
        plan.covered = request.region;
    }
    const QSize out = pictures::scaleOf(request).outFor(plan.covered.size());
    if (image.width() >= out.width() && image.height() >= out.height()) {
        if (image.size() != out) image = areaScaled(image, out);
        return image;
    }
    return image.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes the request through Qt's image plugins, JPEG among them.
void decodeThroughQt(QIODevice& file, Picture& picture, const pictures::RegionRequest& request) {
    // Read before Qt's reader starts on the file, so that its buffered reading is not disturbed,
    // and so that the profile's conversion is made ready while the picture decodes.
    pictures::JpegColour colour = jpegColour(file);
    pictures::SrgbPreparation colours(colour.cmyk ? QByteArray() : colour.iccProfile);
    QImageReader reader;
    startReader(reader, file, picture.path);
    // The file may have changed since open(): its header is checked again.
    const QSize stored = checkedHeader(reader, file, picture.path);
    const Transformations transformation = reader.transformation();
    if (upright(stored, transformation) != picture.size) picture_file::refuse(picture.path);

    Plan plan = planQtRead(reader, stored, transformation, request);
    if (plan.bytes > kMaxDecodedBytes) picture_file::refuse(picture.path);
    QImage image;
    if (colour.cmyk) {
        image = readCmykJpeg(file, plan, stored, transformation, colour.iccProfile);
    } else {
        AllocationLimit limit(plan.bytes);
        image = reader.read();
        // A JPEG's profile was read before, whatever it is; Qt keeps the others it can convert.
        if (colour.iccProfile.isEmpty()) colour.iccProfile = image.colorSpace().iccProfile();
    }
    if (image.isNull()) picture_file::refuse(picture.path);
    image = toRequest(std::move(image), plan, request);
    // Colours are converted at the delivered size. A CMYK picture has been converted already.
    colours.wait();
    if (!colour.cmyk) image = pictures::toSrgb(std::move(image), colour.iccProfile);
    image.setColorSpace(QColorSpace());
    picture.pixels = std::move(image);
    picture.region = plan.covered == QRect(QPoint(), picture.size) ? QRect() : plan.covered;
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
        for (const QByteArray& type : mimeTypes())
            for (const QString& mask : db.mimeTypeForName(QString::fromLatin1(type)).globPatterns())
                if (!list.contains(mask.toLower())) list << mask.toLower();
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
    const pictures::RegionRequest request = pictures::shownPart(picture.size, shown, visible);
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
        return picture;
    }
    QImageReader reader;
    startReader(reader, file, path);
    const QSize stored = checkedHeader(reader, file, path);
    picture.size = upright(stored, reader.transformation());
    return picture;
}

void decode(Picture& picture, QIODevice& device, QSize shown, QSize visible) {
    if (picture.isEmpty()) return;
    const pictures::RegionRequest request = pictures::shownPart(picture.size, shown, visible);
    decodeRegion(picture, device, request.region, request.out);
}

void decodeRegion(Picture& picture, QIODevice& device, QRect region, QSize out) {
    if (picture.isEmpty()) return;
    const pictures::RegionRequest request = pictures::normalised(picture.size, region, out);
    if (request.region.isEmpty()) picture_file::refuse(picture.path);
    pictures::HeadCache file(device);
    if (const Backend* backend = backendFor(file, picture.path))
        decodeThrough(*backend, file, picture, request);
    else
        decodeThroughQt(file, picture, request);
}

}  // namespace quorvane::picture_loader
