// GIF through giflib: the first frame, line by line, on its logical screen.

#include <gif_lib.h>

#include <QImageReader>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "pictures/formats/gif/gif_animation.h"
#include "pictures/formats/gif/gif_lzw.h"
#include "pictures/formats/gif/gif_records.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

[[noreturn]] void notAGif() { raise(err::kInvalidPicture, "Invalid GIF picture"); }

int readDevice(GifFileType* gif, GifByteType* data, int size) {
    return int(static_cast<QIODevice*>(gif->UserData)->read(reinterpret_cast<char*>(data), size));
}

// The GIF on the device, its screen descriptor read; closed with the object.
class GifFile {
public:
    explicit GifFile(QIODevice& device) {
        int error = 0;
        gif_ = DGifOpen(&device, readDevice, &error);
        if (!gif_) notAGif();
    }
    ~GifFile() { DGifCloseFile(gif_, nullptr); }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

// The first image: where it lies, how its rows are ordered, and its colours as premultiplied
// ARGB (a missing palette is black, the transparent index transparent).
struct Frame {
    QRect rect;
    bool interlaced = false;
    bool transparent = false;
    std::array<QRgb, 256> palette{};
};

// Reads the records up to the first image's descriptor; the device is then at its pixels.
Frame readFirstFrame(GifFileType* gif) {
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) notAGif();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) notAGif();
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) notAGif();
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) notAGif();
            const GifImageDesc& image = gif->Image;
            Frame frame;
            frame.rect = QRect(image.Left, image.Top, image.Width, image.Height);
            if (frame.rect.isEmpty()) notAGif();
            frame.interlaced = image.Interlace;
            frame.palette.fill(qRgb(0, 0, 0));
            const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
            const int colours = map ? std::clamp(map->ColorCount, 0, 256) : 0;
            for (int i = 0; i < colours; ++i) {
                const GifColorType& c = map->Colors[i];
                frame.palette[size_t(i)] = qRgb(c.Red, c.Green, c.Blue);
            }
            if (transparentIndex >= 0 && transparentIndex < 256) {
                frame.palette[size_t(transparentIndex)] = 0;
                frame.transparent = true;
            }
            return frame;
        }
    }
}

// The frame's rows in the order they are stored: top to bottom, or in four interlaced passes.
std::vector<int> storedRowOrder(const Frame& frame) {
    const int height = frame.rect.height();
    std::vector<int> order;
    order.reserve(size_t(height));
    if (!frame.interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

// Lays frame rows on clipped rows of the screen and hands those to the downscaler.
class Composer {
public:
    Composer(const Frame& frame, QRect clip, QSize out, bool opaque)
        : frame_(frame),
          clip_(clip),
          scaler_(clip.size(), out, decodedFormat(!opaque)),
          row_(size_t(clip.width())) {
        const QRect columns = QRect(frame.rect.x(), clip.y(), frame.rect.width(), 1) & clip;
        firstColumn_ = columns.left();
        lastColumn_ = columns.right();
    }

    // The screen row y, in any order; `indices` is the frame's row there, or null where the
    // frame is not.
    void addRow(int y, const GifByteType* indices) {
        // The screen beside the frame is transparent; the frame's pixels are its colours. The
        // loop works on local pointers: through the members, every pixel read them again.
        QRgb* const row = row_.data();
        const int width = int(row_.size());
        const int begin = indices ? std::clamp(firstColumn_ - clip_.x(), 0, width) : 0;
        const int end = indices ? std::clamp(lastColumn_ + 1 - clip_.x(), begin, width) : 0;
        std::fill(row, row + begin, 0u);
        std::fill(row + end, row + width, 0u);
        if (end > begin) {
            const QRgb* palette = frame_.palette.data();
            const GifByteType* from = indices + (firstColumn_ - frame_.rect.x());
            for (int x = begin; x < end; ++x) row[x] = palette[from[x - begin]];
        }
        scaler_.addRow(y - clip_.y(), row);
    }

    // The screen where the frame is not, rows begin up to end.
    void pad(int begin, int end) {
        for (int y = begin; y < end; ++y) addRow(y, nullptr);
    }

    QImage take() { return scaler_.take(); }

private:
    const Frame& frame_;
    QRect clip_;
    AreaScaler scaler_;
    std::vector<QRgb> row_;
    int firstColumn_ = 0, lastColumn_ = -1;
};

// giflib refuses some frames that other decoders accept (an LZW start code size it does not
// expect), and some streams break in their first line. Qt's reader then decodes the first frame
// on its screen whole, within the decode limit.
QImage decodeWithQt(QIODevice& device, QSize screen, QRect clip, QSize out) {
    if (qint64(screen.width()) * screen.height() * 4 > limits::kMaxDecodedBytes || !device.seek(0))
        notAGif();
    QImageReader reader(&device, "gif");
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != screen) notAGif();
    AreaScaler scaler(clip.size(), out);
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        scaler.addRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)) + clip.x());
    return scaler.take();
}

// Lays the clip's rows of the screen on the composer: the frame's rows that the clip needs,
// first to last (an interlaced frame's come in its four passes, and the downscaler takes them in
// that order), and the screen above and below the frame. False when giflib gives no row.
bool composeFrame(GifFileType* gif, const Frame& frame, QRect clip, Composer& composer) {
    const int top = frame.rect.top(), width = frame.rect.width();
    const int first = std::max(clip.top(), top) - top;
    const int last = std::min(clip.bottom(), frame.rect.bottom()) - top;
    if (first > last) {
        composer.pad(clip.top(), clip.bottom() + 1);
        return true;
    }

    // giflib reads the records; the pixels are decoded here, from its sub-blocks of data.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR || codeSize < 1 || codeSize > 8)
        return false;
    bool firstBlock = true;
    GifLzw lzw(codeSize, [&]() -> std::span<const std::uint8_t> {
        if (!firstBlock && block && DGifGetCodeNext(gif, &block) == GIF_ERROR) block = nullptr;
        firstBlock = false;
        if (!block) return {};
        return {block + 1, block[0]};
    });

    std::vector<GifByteType> line(static_cast<size_t>(width));
    composer.pad(clip.top(), top + first);  // the screen above the frame
    bool anyRow = false, complete = frame.interlaced;
    for (const int y : storedRowOrder(frame)) {
        checkInterruption();
        if (!lzw.readLine(line.data(), width)) break;
        anyRow = true;
        if (y >= first && y <= last) composer.addRow(top + y, line.data());
        if (!frame.interlaced && y == last) {
            complete = true;
            break;
        }
    }
    if (!anyRow) return false;
    // Below the frame; rows of a truncated interlaced frame that never came repeat the nearest
    // one above them that did (the downscaler does that).
    if (complete) composer.pad(top + last + 1, clip.bottom() + 1);
    return true;
}

class GifBackend final : public Backend {
public:
    const char* name() const override { return "gif"; }
    bool streamsRows() const override { return true; }

    bool recognises(QByteArrayView head) const override {
        return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    }

    Header readHeader(QIODevice& device) const override {
        GifFile file(device);
        GifFileType* gif = file.get();
        Header header;
        header.stored = QSize(gif->SWidth, gif->SHeight);
        // A screen of no size: the first frame sets it.
        if (header.stored.isEmpty()) {
            const QRect rect = readFirstFrame(gif).rect;
            header.stored = QSize(rect.right() + 1, rect.bottom() + 1);
        }
        return header;
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        GifFile file(device);
        GifFileType* gif = file.get();
        Frame frame;
        try {
            frame = readFirstFrame(gif);
        } catch (const VbError&) {
            return decodeWithQt(device, header.stored, clip, out);
        }
        const QRect screen(QPoint(), header.stored);
        const bool opaque = !frame.transparent && (frame.rect & screen) == screen;
        Composer composer(frame, clip, out, opaque);
        if (!composeFrame(gif, frame, clip, composer))
            return decodeWithQt(device, header.stored, clip, out);
        return composer.take();
    }
    // Only a GIF of more than one image animates; only its records are read to tell.
    std::unique_ptr<AnimationDecoder> animation(QIODevice& device) const override {
        GifRecords records(device);
        if (!records.nextImage() || !records.nextImage() || !device.seek(0)) return nullptr;
        return gifAnimation(device);
    }
};

}  // namespace

const Backend& gifBackend() {
    static const GifBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
