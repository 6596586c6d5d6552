/*
 * Paints a push button in two passes: the style draws it without its caption, then the caption is
 * drawn on top with word wrap.
 */
#include "platform/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quorvane {

WrappingButton::WrappingButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Cleared only after the copy is taken; otherwise the style would draw its own caption beneath
    // the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

WrappingButton* makeWrappingButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new WrappingButton(caption, parent);
    button->setObjectName(name);
    // Drops the mnemonic marker, so "&Start" is announced as "Start".
    button->setAccessibleName(QString(caption).remove('&'));
    return button;
}

}  // namespace quorvane
