// Camera RAW through LibRaw: CR2, CR3, NEF, ARW, DNG, RAF, ORF, RW2, PEF and whatever else LibRaw
// reads once the head has shown one of these. The fit shows the camera's embedded JPEG preview,
// decoded by the JPEG backend, when it has the pixels asked for; otherwise, and when zoomed
// beyond it, the raw data is developed: at half size when that still has the pixels asked for,
// only the part of the frame around the clip, with the camera's white balance, into 8-bit sRGB.
// Both are stored as the sensor reads, so the file's orientation turns either. LibRaw reads only
// through RawStream; what it reports goes to the category quorvane.raw of the worker's log.

#include <libraw/libraw.h>

#include <QBuffer>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/exif_orientation.h"
#include "pictures/core/interruption.h"
#include "pictures/core/library_log.h"
#include "pictures/core/limits.h"
#include "pictures/formats/raw/raw_directories.h"
#include "pictures/formats/raw/raw_stream.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notARaw() { raise(err::kInvalidPicture, "Invalid camera RAW"); }

bool isClassicTiff(QByteArrayView head) {
    return head.startsWith(QByteArrayView("II*\0", 4)) ||
           head.startsWith(QByteArrayView("MM\0*", 4));
}

// Canon's CR2 names itself right after the TIFF header.
bool isCr2(QByteArrayView head) {
    return isClassicTiff(head) && head.size() >= 12 &&
           head.sliced(8, 4) == QByteArrayView("CR\2\0", 4);
}

// The EXIF orientation of LibRaw's flip (bit 4: transposed, 2: upside down, 1: mirrored).
int exifOrientationOfFlip(int flip) {
    switch (flip) {
        case 1:
            return 2;
        case 3:
            return 3;
        case 2:
            return 4;
        case 4:
            return 5;
        case 6:
            return 6;
        case 7:
            return 7;
        case 5:
            return 8;
        default:
            return 1;
    }
}

// `r`, a rectangle of a picture of size `from`, on the same picture at size `to`, widened to
// whole pixels.
QRect scaledOutward(QRect r, QSize from, QSize to) {
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    const int x0 = std::clamp(int(std::floor(r.x() * sx)), 0, to.width());
    const int y0 = std::clamp(int(std::floor(r.y() * sy)), 0, to.height());
    const int x1 = std::clamp(int(std::ceil((r.x() + r.width()) * sx)), x0, to.width());
    const int y1 = std::clamp(int(std::ceil((r.y() + r.height()) * sy)), y0, to.height());
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void memoryError(void* data, const char* file, const char* where) {
    static_cast<void>(file);
    *static_cast<bool*>(data) = true;
    qCWarning(libraryLog, "LibRaw: out of memory in %s", where ? where : "?");
}

void dataError(void* data, const char* file, const int offset) {
    static_cast<void>(file);
    *static_cast<bool*>(data) = true;
    qCWarning(libraryLog, "LibRaw: data corrupted at %d", offset);
}

// Asked by LibRaw between its stages: a decode that is no longer wanted is cancelled there.
int progress(void* data, LibRaw_progress stage, int iteration, int expected) {
    static_cast<void>(stage);
    static_cast<void>(iteration);
    static_cast<void>(expected);
    try {
        checkInterruption();
    } catch (const Interrupted&) {
        *static_cast<bool*>(data) = true;
        return 1;
    }
    return 0;
}

using MemImage = std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)>;

// One file opened by LibRaw, for as long as one call of the backend takes.
class RawFile {
public:
    explicit RawFile(QIODevice& device) : stream_(device), raw_(std::make_unique<LibRaw>()) {
        raw_->set_memerror_handler(memoryError, &failed_);
        raw_->set_dataerror_handler(dataError, &failed_);
        raw_->set_progress_handler(progress, &interrupted_);
        raw_->imgdata.params.max_raw_memory_mb = unsigned(limits::kMaxWorkingBytes >> 20);
        const int opened = raw_->open_datastream(&stream_);
        if (opened != LIBRAW_SUCCESS) {
            qCInfo(libraryLog, "LibRaw: %s", libraw_strerror(opened));
            notARaw();
        }
        const auto& sizes = raw_->imgdata.sizes;
        frame_ = QSize(sizes.width, sizes.height);
        if (sizes.width == 0 || sizes.height == 0 || sizes.raw_width == 0 || sizes.raw_height == 0)
            notARaw();
        // A file that ends before its raw data is truncated, whatever its preview still has.
        const auto& unpacker = raw_->get_internal_data_pointer()->unpacker_data;
        if (unpacker.data_offset + qint64(unpacker.data_size) > stream_.size()) notARaw();
    }

    // The picture's stored size, kept: LibRaw forgets it once its buffers are freed.
    QSize frame() const { return frame_; }

    Header header() const {
        Header header;
        header.stored = frame();
        header.orientation =
            orientationTransformations(exifOrientationOfFlip(raw_->imgdata.sizes.flip));
        return header;
    }

    // The memory LibRaw takes for the raw data (2 bytes a sample of a colour filter array, 8 a
    // pixel of other raw images) and the preview.
    qint64 workingBytes() const {
        const auto& sizes = raw_->imgdata.sizes;
        const qint64 perPixel = raw_->imgdata.idata.filters ? 2 : 8;
        return qint64(sizes.raw_width) * sizes.raw_height * perPixel +
               raw_->imgdata.thumbnail.tlength;
    }

    // Whether the embedded preview, by the size the file gives it, covers the whole frame and
    // has at least `out` pixels of the clip. Its size is known once the file is open, its format
    // only once it is read.
    bool previewHas(QRect clip, QSize out) const {
        const auto& thumbnail = raw_->imgdata.thumbnail;
        if (!coversFrame(thumbnail.twidth, thumbnail.theight)) return false;
        const QSize previewSize(thumbnail.twidth, thumbnail.theight);
        return scaledOutward(clip, frame(), previewSize).size().boundedTo(out) == out;
    }

    // The clip from the embedded JPEG preview, when it covers the whole frame and has at least
    // `out` pixels of the clip; null otherwise.
    QImage fromPreview(QRect clip, QSize out) {
        const auto& thumbnail = raw_->imgdata.thumbnail;
        if (!previewHas(clip, out)) return {};
        if (raw_->unpack_thumb() != LIBRAW_SUCCESS || !thumbnail.thumb ||
            thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG)
            return {};
        QByteArray bytes = QByteArray::fromRawData(thumbnail.thumb, int(thumbnail.tlength));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const Backend& jpeg = jpegBackend();
        if (!jpeg.recognises(QByteArrayView(bytes).first(std::min<qsizetype>(64, bytes.size()))))
            return {};
        try {
            const Header preview = jpeg.readHeader(buffer);
            if (!coversFrame(preview.stored.width(), preview.stored.height())) return {};
            const QRect previewClip = scaledOutward(clip, frame(), preview.stored);
            if (previewClip.size().boundedTo(out) != out) return {};
            buffer.seek(0);
            return jpeg.decode(buffer, preview, previewClip, out);
        } catch (const VbError&) {
            return {};  // a broken preview: the raw data may still be sound
        }
    }

    // The clip developed from the raw data at `out` pixels: only the part of the frame around
    // it, so that a zoomed view takes the memory and time of what it shows. The brightness is the
    // data's own, not scaled by each part's histogram, so that the parts of a view and the whole
    // picture match.
    QImage developed(QRect clip, QSize out) {
        auto& params = raw_->imgdata.params;
        const bool mosaic = raw_->imgdata.idata.filters != 0;
        params.half_size =
            mosaic && out.width() * 2 <= clip.width() && out.height() * 2 <= clip.height();
        params.use_camera_wb = 1;
        params.output_color = 1;  // sRGB
        params.output_bps = 8;
        params.gamm[0] = 1 / 2.4;  // the sRGB curve
        params.gamm[1] = 12.92;
        params.no_auto_bright = 1;
        params.adjust_maximum_thr = 0;  // the white level is the file's, not each part's brightest
        params.user_flip = 0;           // the loader turns the picture
        const QRect box = mosaic ? developedBox(clip) : QRect(QPoint(), frame());
        if (box != QRect(QPoint(), frame())) {
            params.cropbox[0] = unsigned(box.x());
            params.cropbox[1] = unsigned(box.y());
            params.cropbox[2] = unsigned(box.width());
            params.cropbox[3] = unsigned(box.height());
        }
        // The developed part, 8 bytes a pixel, and its 8-bit copy are held at once.
        const QSize developedSize =
            params.half_size ? QSize((box.width() + 1) / 2, (box.height() + 1) / 2) : box.size();
        if (qint64(developedSize.width()) * developedSize.height() * 11 > limits::wholeFrameBytes())
            notARaw();
        stream_.forgetReadPastEnd();
        checked(raw_->unpack());
        if (stream_.readPastEnd()) notARaw();
        checked(raw_->dcraw_process());
        int error = LIBRAW_SUCCESS;
        MemImage image(raw_->dcraw_make_mem_image(&error), LibRaw::dcraw_clear_mem);
        checked(error);
        raw_->recycle();  // the raw data and the developed part are no longer needed
        if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
            image->bits != 8 || image->width == 0 || image->height == 0)
            notARaw();
        // A part is delivered exactly as asked for; only a whole frame may be turned or
        // stretched.
        if (box != QRect(QPoint(), frame()) && QSize(image->width, image->height) != developedSize)
            notARaw();
        return scaledPart(*image, box, clip.translated(-box.topLeft()), out);
    }

private:
    // Whether a picture of this size shows the whole frame: its sides in the frame's proportion.
    bool coversFrame(int width, int height) const {
        if (width <= 0 || height <= 0) return false;
        const double frameAspect = double(frame().width()) / frame().height();
        return std::abs(double(width) / height / frameAspect - 1) < 0.02;
    }

    void checked(int result) const {
        if (interrupted_ || result == LIBRAW_CANCELLED_BY_CALLBACK) throw Interrupted{};
        if (result != LIBRAW_SUCCESS || failed_) {
            qCInfo(libraryLog, "LibRaw: %s", libraw_strerror(result));
            notARaw();
        }
    }

    // The part of a mosaic's frame to develop for the clip (LibRaw cuts only those): the clip
    // with a margin for demosaicing,
    // from an even row and column, so that the colour filter pattern starts as in the frame. The
    // whole frame for sensors whose pictures LibRaw turns or stretches (Fuji's SuperCCD, pixels
    // that are not square), whose parts it cannot cut as the frame's.
    QRect developedBox(QRect clip) const {
        const QRect whole(QPoint(), frame());
        const auto* internal = raw_->get_internal_data_pointer();
        if (internal->internal_output_params.fuji_width != 0 ||
            raw_->imgdata.sizes.pixel_aspect != 1.0)
            return whole;
        constexpr int kMargin = 16;
        QRect box = clip.adjusted(-kMargin, -kMargin, kMargin, kMargin) & whole;
        box.setLeft(box.left() & ~1);
        box.setTop(box.top() & ~1);
        return box;
    }

    // The clip (of `box`, the part of the frame developed into the image) at `out` pixels.
    QImage scaledPart(const libraw_processed_image_t& image, QRect box, QRect clip,
                      QSize out) const {
        const QSize size(image.width, image.height);
        const QRect part = scaledOutward(clip, box.size(), size);
        if (part.isEmpty()) notARaw();
        const QSize scaled = out.boundedTo(part.size());
        AreaScaler scaler(part.size(), scaled, QImage::Format_RGB32);
        std::vector<QRgb> row(size_t(part.width()));
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const unsigned char* rgb = image.data + (qint64(y) * image.width + part.x()) * 3;
            for (int x = 0; x < part.width(); ++x, rgb += 3)
                row[size_t(x)] = qRgb(rgb[0], rgb[1], rgb[2]);
            scaler.addRow(row.data());
            if (y % 64 == 0) checkInterruption();
        }
        QImage result = scaler.take();
        if (scaled != out)
            result = result.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return result;
    }

    raw::RawStream stream_;
    std::unique_ptr<LibRaw> raw_;
    QSize frame_;
    bool failed_ = false;
    bool interrupted_ = false;
};

class RawBackend : public Backend {
public:
    const char* name() const override { return "raw"; }

    QList<QByteArray> mimeTypes() const override {
        return {"image/x-canon-cr2",   "image/x-canon-cr3",     "image/x-nikon-nef",
                "image/x-sony-arw",    "image/x-adobe-dng",     "image/x-fuji-raf",
                "image/x-olympus-orf", "image/x-panasonic-rw2", "image/x-pentax-pef"};
    }

    // The heads of CR2, ORF, RW2, RAF and CR3 are their own; NEF, ARW, DNG and PEF are TIFF
    // files by their head, which claims() looks into.
    bool recognises(QByteArrayView head) const override {
        if (isClassicTiff(head)) return true;
        for (const char* start : {"IIRO", "IIRS", "MMOR", "IIU\0"})
            if (head.startsWith(QByteArrayView(start, 4))) return true;
        if (head.startsWith(QByteArrayView("FUJIFILMCCD-RAW"))) return true;
        return head.size() >= 12 && head.sliced(4, 8) == QByteArrayView("ftypcrx ");
    }

    bool claims(QIODevice& device) const override {
        const QByteArray head = device.read(12);
        if (!isClassicTiff(head) || isCr2(head)) return true;
        return raw::holdsCameraRaw(device);
    }

    Header readHeader(QIODevice& device) const override { return RawFile(device).header(); }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        static_cast<void>(header);
        RawFile file(device);
        QImage image = file.fromPreview(clip, out);
        if (image.isNull()) image = file.developed(clip, out);
        return image;
    }

    // A picture shown from its preview holds the preview alone; one developed from the raw
    // data, the developed part of the frame.
    bool holdsWholeFrame(QIODevice& device, const Header& header, QRect clip,
                         QSize out) const override {
        static_cast<void>(header);
        return !RawFile(device).previewHas(clip, out);
    }

    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        static_cast<void>(header);
        return RawFile(device).workingBytes();
    }
};

}  // namespace

const Backend& rawBackend() {
    static const RawBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
