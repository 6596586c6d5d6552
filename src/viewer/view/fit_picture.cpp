#include "viewer/view/fit_picture.h"

#include <atomic>
#include <memory>
#include <utility>

#include "pictures/worker/worker_pool.h"
#include "platform/busy_scope.h"
#include "platform/errors.h"
#include "platform/twips.h"
#include "viewer/view/picture_cache.h"
#include "viewer/view/turning.h"

namespace quorvane {

QSize fitImageSize(QSize boxOuter, double BW, double BH) {
    const double W = pixelsToTwips(boxOuter.width());
    const double H = pixelsToTwips(boxOuter.height());
    QSize size;
    if (W / H < BW / BH) {  // relatively taller than the box: fitted to its height
        size.setHeight(twipsToPixels(BH));
        size.setWidth(twipsToPixels(W / H * pixelsToTwips(size.height())));
        // A hair-thin picture keeps one column at the box's height.
        if (size.width() == 0) return {1, size.height()};
        size.setHeight(twipsToPixels(H / W * pixelsToTwips(size.width())));
    } else {  // relatively wider: fitted to its width, never kept at a size of its own
        size.setWidth(twipsToPixels(BW));
        size.setHeight(twipsToPixels(H / W * pixelsToTwips(size.width())));
    }
    return size.expandedTo(QSize(1, 1));  // a hair-thin picture keeps one row
}

namespace {
const QString kAbandoned = QStringLiteral("Abandoned: ");
}

bool isAbandoned(const VbError& error) {
    return error.number() == err::kInvalidPicture && error.description().startsWith(kAbandoned);
}

void FitPicture(const QString& path, PictureBox& P, ImageControl& I, double BW, double BH,
                int turns) {
    // The picture is decoded on a thread of its own while the windows go on painting; the decode
    // owns copies of all it needs, since a person may abandon the wait (with Esc, or by stepping
    // on to another picture). An abandoned decode is cancelled, so that its worker is free.
    const QSize emptyBox = P.size();
    const qreal ratio = I.devicePixelRatioF();
    const QSize visible = I.visibleLimit();
    auto decoded = std::make_shared<std::pair<Picture, QSize>>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    BusyScope busy;
    const bool shown = busy.waitFor([=] {
        Picture picture = worker_pool::open(path);
        const QSize turned = turning::turnedSize(picture.size, turns);
        const QSize boxOuter = picture.isEmpty() ? emptyBox : PictureBox::outerSizeFor(turned);
        const QSize size = fitImageSize(boxOuter, BW, BH);
        // One decode, at the size shown; of a picture larger than any screen only what one shows.
        // A turned picture decodes upright at its turned shown size, and turns afterwards.
        picture_cache::decode(picture, turning::turnedSize((QSizeF(size) * ratio).toSize(), turns),
                              turning::turnedSize(visible, turns), cancelled.get());
        *decoded = {turning::turnPicture(std::move(picture), turns), size};
    });
    if (!shown) {
        cancelled->store(true);
        raise(err::kInvalidPicture, kAbandoned + path);
    }
    auto& [picture, size] = *decoded;

    P.setAutoSize(true);
    P.setPicture(picture);
    P.setVisible(false);
    I.setPicture(std::move(picture));
    I.setStretch(true);
    I.resize(size);
}

}  // namespace quorvane
