// Animations over any bytes: the decoder is chosen from the bytes as the worker chooses it, and
// its frames are composed and brought to a shown size until they end. A still picture gives no
// animation, a broken one VbError 481 or an early end, never a crash, and every frame has the
// canvas's size.
#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "pictures/animation/animation_frames.h"
#include "pictures/animation/animation_open.h"
#include "pictures/core/animation_decoder.h"
#include "platform/errors.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "animation fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    try {
        const auto animation = pictures::openAnimation(buffer);
        if (!animation) return 0;
        check(animation->plays() >= 0, "a negative play count");
        // A few dozen frames reach every disposal and blend a short input can hold. A canvas
        // beyond 4 megapixels is composed once and not brought to size: each pass over it takes
        // seconds under the sanitizers without reaching any other code.
        for (int frame = 0; frame < 48 && animation->next(); ++frame) {
            const QImage& canvas = animation->canvas();
            if (qint64(canvas.width()) * canvas.height() > qint64(2048) * 2048) break;
            check(!canvas.isNull(), "a frame without a canvas");
            check(animation->delayMs() > 0, "a frame without a delay");
            const QSize out = canvas.size().scaled(64, 48, Qt::KeepAspectRatio).expandedTo({1, 1});
            check(pictures::frameAtSize(canvas, out).size() == out, "a frame of the wrong size");
        }
    } catch (const VbError&) {
    }
    return 0;
}
