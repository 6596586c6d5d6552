#include "pictures/worker/decode_worker.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pictures/core/backends.h"
#include "pictures/core/interruption.h"
#include "pictures/core/limits.h"
#include "pictures/metadata/metadata_reader.h"
#include "pictures/metadata/picture_facts.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/animation_worker.h"
#include "pictures/worker/font_folders.h"
#include "pictures/worker/sandbox.h"
#include "pictures/worker/worker_protocol.h"
#include "platform/errors.h"

namespace quorvane::decode_worker {

namespace {

using namespace worker_protocol;

QtMessageHandler handlerBeforePreload = nullptr;

// Plugins warn about the bytes preload() feeds them ("QTgaHandler::canRead(): Image type not
// supported"): those say nothing about any picture, so they are dropped. Critical and fatal
// messages still reach stderr.
void dropWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (handlerBeforePreload)
        handlerBeforePreload(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Loads every image plugin with the libraries behind it, and runs each decoder once on a tiny
// picture of its format (or on bytes that are none), and prepares every backend, so that nothing
// is loaded after lock-down.
void preload() {
    handlerBeforePreload = qInstallMessageHandler(dropWarnings);
    QImage tiny(2, 2, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    const QByteArray noPicture(64, 'x');
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        QByteArray bytes = noPicture;
        {
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            QImageWriter writer(&out, format);
            if (writer.canWrite() && !writer.write(tiny)) bytes = noPicture;
        }
        QBuffer in(&bytes);
        QImageReader reader(&in, format);
        if (reader.canRead()) reader.read();
    }
    pictures::prepareMetadata();
    qInstallMessageHandler(handlerBeforePreload);
    // The backends prepare their libraries (plugins, fonts) while files can still be read.
    pictures::backends();
}

// The decoded pixels in a sealed memfd: the receiver can rely on its size staying.
int pixelsToMemfd(const QImage& image) {
    const size_t size = size_t(image.sizeInBytes());
    const int fd = memfd_create("quorvane-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return -1;
    }
    void* map = mmap(nullptr, size, PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return -1;
    }
    std::memcpy(map, image.constBits(), size);
    munmap(map, size);
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Receives one request and the descriptor sent with it (-1 if none). False when the channel
// closed.
bool receive(Request& request, int& fd) {
    const ssize_t got = receiveWithDescriptor(kChannelFd, &request, sizeof request, fd);
    if (got <= 0) return false;
    if (got != ssize_t(sizeof request)) request.op = Op(0);
    return true;
}

bool send(const Reply& reply, int fd) {
    return worker_protocol::sendWithDescriptor(kChannelFd, &reply, sizeof reply, fd);
}

QSize sizeOf(std::int32_t width, std::int32_t height) { return QSize(width, height); }

// The bytes this worker's address space may grow by for a whole-frame decode; 0: none.
qint64 roomBytes = 0;

// Whether the picture file is of a format whose decoder may hold the whole frame, picked as the
// loader picks its backend. Formats only Qt's plugins read keep the loader's limit.
bool mayHoldWholeFrame(QIODevice& file) {
    const pictures::Backend* backend = pictures::backendFor(file);
    return backend && !backend->streamsRows();
}

// While a decode runs, the only message that can come is its Cancel.
bool cancelArrived() {
    pollfd p{kChannelFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Answers one request on the picture file `fd`; `pixels` is the memfd to send along, if any.
Reply answer(const Request& request, int fd, int& pixels) {
    if (request.op == Op::Frames) return animation_worker::answer(request, fd, pixels);
    Reply reply;
    QFile file;
    // The name only labels the picture; the loader reads formats from the content.
    const QString name = QStringLiteral("picture");
    try {
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly)) raise(err::kInvalidPicture);
        if (request.op == Op::Open) {
            const Picture picture = picture_loader::open(file, name);
            reply.width = picture.size.width();
            reply.height = picture.size.height();
            reply.scalable = picture.scalable ? 1 : 0;
        } else if (request.op == Op::Facts) {
            const QByteArray packed = pictures::pack(pictures::readFacts(file));
            pixels = animation_worker::sealedMemfd(packed.constData(), size_t(packed.size()));
            if (pixels < 0) raise(err::kInvalidPicture);
        } else if (request.op == Op::Decode) {
            // A whole-frame decode runs in the room the window process gives it; any other in
            // the worker's own address space, with the loader's limits.
            Picture picture;
            picture.path = name;
            picture.size = sizeOf(request.width, request.height);
            const QRect region(request.regionX, request.regionY, request.regionWidth,
                               request.regionHeight);
            const QSize out = sizeOf(request.outWidth, request.outHeight);
            // A format that holds the whole frame only for some requests (a camera RAW shown
            // from its preview holds the preview) decodes the others without room; should such
            // a decode fail after all, it is asked again with room.
            const bool mayNeedRoom = roomBytes > 0 && !request.roomGiven && mayHoldWholeFrame(file);
            bool withoutRoom = false;
            if (mayNeedRoom) {
                withoutRoom =
                    file.seek(0) && !picture_loader::holdsWholeFrame(picture, file, region, out);
                if (!withoutRoom) {
                    reply.needsRoom = 1;
                    file.close();
                    close(fd);
                    return reply;
                }
            }
            limits::setWholeFrameBytes(request.roomGiven ? roomBytes : limits::kMaxDecodedBytes);
            const pictures::InterruptionScope cancellable(cancelArrived);
            try {
                if (!file.seek(0)) raise(err::kInvalidPicture);
                picture_loader::decodeRegion(picture, file, region, out);
            } catch (const VbError&) {
                if (!withoutRoom) throw;
                reply.needsRoom = 1;
            } catch (const std::bad_alloc&) {
                if (!withoutRoom) throw;
                reply.needsRoom = 1;
            }
            if (reply.needsRoom) {
                file.close();
                close(fd);
                return reply;
            }
            QImage image = picture.pixels;
            pixels = pixelsToMemfd(image);
            if (pixels < 0) raise(err::kInvalidPicture);
            reply.width = picture.size.width();
            reply.height = picture.size.height();
            reply.imageWidth = image.width();
            reply.imageHeight = image.height();
            reply.bytesPerLine = int(image.bytesPerLine());
            reply.format = int(image.format());
            reply.regionX = picture.region.x();
            reply.regionY = picture.region.y();
            reply.regionWidth = picture.region.width();
            reply.regionHeight = picture.region.height();
        } else {
            raise(err::kInvalidPicture);
        }
    } catch (const pictures::Interrupted&) {
        reply = {};
        reply.interrupted = 1;
    } catch (const VbError& e) {
        reply = {};
        reply.error = e.number();
    } catch (const std::exception&) {  // out of memory, above all
        reply = {};
        reply.error = err::kInvalidPicture;
    }
    file.close();
    if (fd >= 0) close(fd);
    return reply;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int serve() {
    Request request;
    int fd = -1;
    while (receive(request, fd)) {
        if (request.op == Op::Cancel) {  // for a decode answered already, or ended by it
            if (fd >= 0) close(fd);
            continue;
        }
        int pixels = -1;
        Reply reply = answer(request, fd, pixels);
        // The frame's memory goes back to the system, so that the address space is back within
        // the worker's own when the window process lowers the limit again.
        if (request.roomGiven) malloc_trim(0);
        reply.retiring = sandbox::retires(cpuSeconds(), reply.midAnimation != 0) ? 1 : 0;
        const bool sent = send(reply, pixels);
        if (pixels >= 0) close(pixels);
        if (!sent || reply.retiring) break;
    }
    return 0;
}

}  // namespace

std::optional<int> runIfRequested(int argc, char** argv) {
    if (qEnvironmentVariable(kChannelVariable) != QString::number(kChannelFd)) return {};
    qunsetenv(kChannelVariable);
    // The worker keeps no other descriptor it inherited. It ends when its channel closes, which
    // the window process's end does when that process ends.
    close_range(kChannelFd + 1, ~0U, 0);

    roomBytes = std::max<qint64>(0, qEnvironmentVariable(kRoomVariable).toLongLong());
    qunsetenv(kRoomVariable);

    QCoreApplication app(argc, argv);
    const std::vector<std::string> fonts = font_folders::prepare();
    preload();
    const sandbox::Layers layers = sandbox::lockDown(kChannelFd, {}, roomBytes, fonts);
    if (!layers.noNewPrivs || !layers.seccomp) {
        std::fprintf(stderr, "quorvane: the decoding worker could not lock itself down\n");
        _exit(1);
    }
    // Leave without destructors and exit handlers: they could reach for files.
    std::fflush(stderr);
    _exit(serve());
}

}  // namespace quorvane::decode_worker
