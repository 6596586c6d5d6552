// QOI pictures through the reference qoi.h. It decodes only a whole file held in memory, into a
// buffer of the whole picture: the file is read whole (no larger than the most a QOI file of its
// size can take), decoded, and its rows of the clip averaged into the output. Pixels stored as
// linear light carry a profile that says so, and are converted to sRGB at the shown size.

#define QOI_NO_STDIO
#define QOI_IMPLEMENTATION
#include <qoi.h>

#include <QtEndian>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pictures/colour/nclx_colour.h"
#include "pictures/core/area_scaler.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

constexpr int kHeaderBytes = 14;
constexpr char kEndMarker[8] = {0, 0, 0, 0, 0, 0, 0, 1};

[[noreturn]] void notReadable() { raise(err::kInvalidPicture, "Invalid QOI picture"); }

struct QoiHeader {
    QSize size;
    int channels = 0;
    bool linear = false;
};

QoiHeader parsed(const QByteArray& head) {
    if (head.size() < kHeaderBytes || !head.startsWith("qoif")) notReadable();
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const quint32 width = qFromBigEndian<quint32>(bytes + 4);
    const quint32 height = qFromBigEndian<quint32>(bytes + 8);
    QoiHeader header;
    header.channels = bytes[12];
    if (width == 0 || height == 0 || (header.channels != 3 && header.channels != 4) ||
        bytes[13] > 1)
        notReadable();
    header.size =
        QSize(int(std::min<quint32>(width, 1u << 30)), int(std::min<quint32>(height, 1u << 30)));
    header.linear = bytes[13] == 1;
    return header;
}

// The most bytes a QOI file of this header can have: every pixel an RGBA chunk of five bytes,
// then the end marker.
qint64 largestFile(QSize size) {
    return kHeaderBytes + qint64(size.width()) * size.height() * 5 + qint64(sizeof kEndMarker);
}

qint64 decodedBytes(const QoiHeader& header) {
    return qint64(header.size.width()) * header.size.height() * header.channels;
}

class QoiBackend final : public Backend {
public:
    const char* name() const override { return "qoi"; }

    // The shared MIME database of Debian 12 does not know QOI yet: its masks are given here.
    QList<QByteArray> mimeTypes() const override { return {"image/qoi"}; }
    QStringList fileMasks() const override { return {QStringLiteral("*.qoi")}; }

    bool recognises(QByteArrayView head) const override { return head.startsWith("qoif"); }

    Header readHeader(QIODevice& device) const override {
        const QoiHeader qoi = parsed(device.read(kHeaderBytes));
        Header header;
        header.stored = qoi.size;
        if (qoi.linear) header.iccProfile = nclxProfile(1, 8);  // sRGB primaries, linear light
        return header;
    }

    // The file and the decoded picture, both held whole.
    qint64 workingBytes(QIODevice& device, const Header& header) const override {
        const QoiHeader qoi = parsed(device.read(kHeaderBytes));
        return std::min(device.size(), largestFile(header.stored)) + decodedBytes(qoi);
    }

    QImage decode(QIODevice& device, const Header& header, QRect clip, QSize out) const override {
        const QoiHeader qoi = parsed(device.peek(kHeaderBytes));
        if (qoi.size != header.stored || clip.isEmpty() ||
            !QRect(QPoint(), qoi.size).contains(clip))
            notReadable();
        const qint64 fileBytes = std::min(device.size(), largestFile(qoi.size));
        if (decodedBytes(qoi) + fileBytes > limits::wholeFrameBytes() || fileBytes > INT_MAX)
            notReadable();
        const QByteArray file = device.read(fileBytes);
        // qoi.h cannot tell where a file's data ended: it repeats the last pixel to the end of
        // the picture. A file without its end marker is taken as truncated and refused whole.
        if (!file.endsWith(QByteArrayView(kEndMarker, sizeof kEndMarker))) notReadable();
        qoi_desc desc{};
        const std::unique_ptr<uchar, void (*)(void*)> pixels(
            static_cast<uchar*>(qoi_decode(file.constData(), int(file.size()), &desc, 0)),
            std::free);
        if (!pixels) notReadable();

        const bool alpha = qoi.channels == 4;
        AreaScaler scaler(clip.size(), out, decodedFormat(alpha));
        std::vector<QRgb> row(size_t(clip.width()));
        const size_t stride = size_t(qoi.size.width()) * size_t(qoi.channels);
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            const uchar* p =
                pixels.get() + size_t(y) * stride + size_t(clip.x()) * size_t(qoi.channels);
            for (QRgb& pixel : row) {
                pixel = alpha ? premultipliedPixel(p[0], p[1], p[2], p[3], false)
                              : qRgb(p[0], p[1], p[2]);
                p += qoi.channels;
            }
            scaler.addRow(row.data());
        }
        return scaler.take();
    }
};

}  // namespace

const Backend& qoiBackend() {
    static const QoiBackend backend;
    return backend;
}

}  // namespace quorvane::pictures
