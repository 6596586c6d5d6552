#include "viewer/fit_picture.h"

#include "pictures/worker_pool.h"
#include "platform/twips.h"
#include "viewer/picture_cache.h"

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

void FitPicture(const QString& path, PictureBox& P, ImageControl& I, double BW, double BH) {
    Picture picture = worker_pool::open(path);
    const QSize boxOuter = picture.isEmpty() ? P.size() : PictureBox::outerSizeFor(picture.size);
    const QSize shown = fitImageSize(boxOuter, BW, BH);
    // One decode, at the size shown; of a picture larger than any screen only what one shows.
    picture_cache::decode(picture, (QSizeF(shown) * I.devicePixelRatioF()).toSize(),
                          I.visibleLimit());

    P.setAutoSize(true);
    P.setPicture(picture);
    P.setVisible(false);
    I.setPicture(std::move(picture));
    I.setStretch(true);
    I.resize(shown);
}

}  // namespace quorvane
