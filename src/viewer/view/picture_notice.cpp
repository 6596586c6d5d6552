/*
 * Shows a centred label where a picture would be, no wider than its box less a margin. The box is
 * asked for at each placement, so the notice keeps no position of its own. It hides itself when
 * the image control reports a changed picture, and follows the parent by watching its resize
 * events.
 */
#include "viewer/view/picture_notice.h"

#include <QEvent>
#include <utility>

namespace quorvane {

PictureNotice::PictureNotice(QWidget* parent, ImageControl& image, std::function<QRect()> box)
    : QLabel(parent), box_(std::move(box)) {
    setObjectName(QStringLiteral("PictureNotice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 160);"
                       "border-radius: 5px; padding: 6px 10px;"));
    hide();
    connect(&image, &ImageControl::pictureChanged, this, &QWidget::hide);
    parent->installEventFilter(this);
}

void PictureNotice::showNotice(const QString& text) {
    setText(text);
    place();
    show();
    raise();
}

void PictureNotice::place() {
    const QRect box = box_();
    // As wide as the text needs, up to the box less a margin; as high as it wraps to.
    const int width = qMin(sizeHint().width(), qMax(1, box.width() - 16));
    // heightForWidth is negative when the height does not depend on the width; the size hint's
    // height then serves.
    const QSize size(width,
                     heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    QRect placed(QPoint(), size);
    placed.moveCenter(box.center());
    setGeometry(placed);
}

bool PictureNotice::eventFilter(QObject*, QEvent* event) {
    // A hidden notice needs no placing here, as showNotice places it before showing.
    if (event->type() == QEvent::Resize && isVisible()) place();
    return false;
}

}  // namespace quorvane
