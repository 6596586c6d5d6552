#include "viewer/fit_picture.h"

#include "pictures/worker_pool.h"
#include "platform/twips.h"
#include "viewer/picture_cache.h"

namespace quorvane {

QSize fitImageSize(QSize boxOuter, QSize imageCurrent, bool imageStretch, QSize pictureSize,
                   double BW, double BH) {
    const double W = pixelsToTwips(boxOuter.width());
    const double H = pixelsToTwips(boxOuter.height());
    // Giving the picture to an unstretched control resizes it to the picture's own size.
    QSize size = (!imageStretch && !pictureSize.isEmpty()) ? pictureSize : imageCurrent;
    if (W / H < BW / BH) {
        size.setHeight(twipsToPixels(BH));
        size.setWidth(twipsToPixels(W / H * pixelsToTwips(size.height())));
        size.setHeight(twipsToPixels(H / W * pixelsToTwips(size.width())));
    }
    return size;
}

void FitPicture(const QString& path, PictureBox& P, ImageControl& I, double BW, double BH) {
    Picture picture = worker_pool::open(path);
    const QSize boxOuter = picture.isEmpty() ? P.size() : PictureBox::outerSizeFor(picture.size);
    const QSize shown = fitImageSize(boxOuter, I.size(), I.Stretch(), picture.size, BW, BH);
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
