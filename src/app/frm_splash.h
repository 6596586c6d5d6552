#pragma once
// The splash window: title, version and a photograph while the main window loads behind it.
// A key that types a character, or a click on the frame's own area, removes it.

#include <QFrame>
#include <QLabel>

#include "platform/app_context.h"
#include "platform/controls.h"

namespace quorvane {

class frmSplash : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmSplash";

    explicit frmSplash(AppContext& ctx);

    void Form_Load() override;
    void Form_KeyPress(int KeyAscii);
    void Frame1_Click();

    QFrame* Frame1;
    QLabel* lblProductName;
    ImageControl* imgLogo;
    QLabel* lblVersion;
    QLabel* lblCopyright;
    QLabel* lblCompany;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& ctx_;
};

}  // namespace quorvane
