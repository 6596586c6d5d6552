#pragma once
// The media player: plays the main window's dialog FileName under "MyAlias" with Module2.
// Keeps no state of its own: the file is read from Form1's CommonDialog1 at every click.

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "platform/app_context.h"

namespace quorvane {

class Form2 : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form2";
    static inline const QString kAlias = QStringLiteral("MyAlias");

    explicit Form2(AppContext& ctx);

    void Form_Load() override;
    void Command1_Click();  // "Start"
    void Command2_Click();  // "Stop"
    void Command3_Click();  // "Neue öffnen"
    void Form_Unload() override;

    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QLabel* Label1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppContext& ctx_;
    QImage background_;  // 320 x 240 at 96 dpi, drawn unscaled and cut off at the edges
};

}  // namespace quorvane
