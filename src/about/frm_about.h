#pragma once
// The about window: title, version, description, two photographs, the maker's lines, and the
// buttons "&OK" (closes it) and "&System-Info..." (starts the system-information tool).

#include <QLabel>
#include <QPushButton>

#include "platform/app_context.h"
#include "platform/controls.h"
#include "platform/line_control.h"

namespace quorvane {

class frmAbout : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAbout";

    explicit frmAbout(AppContext& ctx);

    void Form_Load() override;
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();

    QLabel* lblTitle;
    ImageControl* Image1;
    ImageControl* Image2;
    QLabel* lblVersion;
    QLabel* Label1;
    LineControl* Line1[2];
    QLabel* lblDescription;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

protected:
    // "&OK" is the default button (Enter) and the cancel button (Esc).
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& ctx_;
};

}  // namespace quorvane
