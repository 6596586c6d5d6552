#pragma once
// A caption button whose caption breaks into several lines, centred, when it is wider than the
// button, as "Dateien auswählen" must on a button 89 pixels wide. text() keeps the caption.

#include <QPushButton>

namespace quorvane {

class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    WrappingButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A wrapping caption button named `name`, whose accessible name is its caption.
WrappingButton* makeWrappingButton(QWidget* parent, const char* name, const QString& caption);

}  // namespace quorvane
