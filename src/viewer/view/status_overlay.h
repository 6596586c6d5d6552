#pragma once
// A short text shown briefly over a window's picture ("5 / 41 · 100 %"): white on a translucent
// dark rounded box, readable on light and dark pictures, in the corner of the picture farthest
// from the mouse pointer. A child widget raised over the picture and placed by hand, in no layout,
// so no other control moves; mouse and wheel pass through it to the picture below. It stays
// kShownMs, then fades out over kFadeMs.

#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace quorvane {

class StatusOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 1500;
    static constexpr int kFadeMs = 300;
    static constexpr int kMargin = 8;  // logical pixels from the picture's edges

    // area: where the picture lies now, in parent's coordinates; asked each time the text shows.
    StatusOverlay(QWidget* parent, std::function<QRect()> area);

    // Shows text (any short text), raised over the picture; a new text restarts the time.
    void showText(const QString& text);
    const QString& text() const { return text_; }
    // After the parent, on screen, changes size, shows what text gives (nothing when empty).
    void showOnResize(std::function<QString()> text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize boxSize() const;

    std::function<QRect()> area_;
    std::function<QString()> onResize_;
    QString text_;
    QTimer hold_;
    QVariantAnimation fade_;
    double opacity_ = 1;
};

}  // namespace quorvane
