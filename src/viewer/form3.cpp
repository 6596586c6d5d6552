#include "viewer/form3.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "platform/errors.h"
#include "platform/twips.h"
#include "viewer/animation_player.h"
#include "viewer/browsing.h"
#include "viewer/fit_picture.h"
#include "viewer/form1.h"

namespace quorvane {

Form3::Form3(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    // Form3: sizable, minimise and maximise buttons, normal state, program icon; placed where
    // the window system puts new windows.
    setWindowFlags(Qt::Window);
    setCaption(QStringLiteral("Quorvane - Grossansicht"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));
    resize(twipsRect(60, 450, 12900, 8925).size());

    Image1 = new ImageControl(this);  // the display; stretching off at design
    Image1->setObjectName("Image1");
    Picture1 = new PictureBox(this);  // hidden; single-line border; measures the picture
    Picture1->setObjectName("Picture1");
    Picture1->hide();

    // clang-format off
    //          control  left   top  width height
    placeTwips(Image1,    120,  240, 12615, 8415);
    placeTwips(Picture1,    0, 8760,   615,  255);
    // clang-format on

    browsing::attach(ctx, *this, nullptr, true);
    animation_player::attach(*Image1);
}

void Form3::Form_Load() {
    errorsEndHandler(
        [&] {  // errors end the handler with a beep
            const QString path = ctx_.windows.get<Form1>().Tag;
            setCaption(path);
            const QSizeF box = fitBox(size(), Image1->pos());
            FitPicture(path, *Picture1, *Image1, box.width(), box.height());
        },
        [&](const VbError&) { ctx_.platform.beep(); });
}

void Form3::Form_Unload() {
    noErrorHandling([&] { ctx_.windows.Show(Form1::kName); });
}

QSizeF Form3::fitBox(QSize inner, QPoint imageTopLeft) {
    return {qMin(kBoxWidth, pixelsToTwips(inner.width() - imageTopLeft.x())),
            qMin(kBoxHeight, pixelsToTwips(inner.height() - imageTopLeft.y()))};
}

QSize Form3::shownSizeFor(QSize pictureSize, qreal devicePixelRatio) {
    // A full view built afresh has its design size, with Image1 at its design place.
    const QSizeF box =
        fitBox(twipsRect(60, 450, 12900, 8925).size(), twipsRect(120, 240, 12615, 8415).topLeft());
    const QSize shown =
        fitImageSize(PictureBox::outerSizeFor(pictureSize), box.width(), box.height());
    return (QSizeF(shown) * devicePixelRatio).toSize();
}

QSize Form3::visibleLimitFor(qreal devicePixelRatio) {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size());
    return (QSizeF(largest) * devicePixelRatio).toSize();
}

}  // namespace quorvane
