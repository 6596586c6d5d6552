#include "app/frm_splash.h"

#include <QKeyEvent>
#include <QScreen>

#include "pictures/bundled_photo.h"
#include "platform/app_info.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/twips.h"

namespace quorvane {

frmSplash::frmSplash(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    // No title bar, fixed border, no icon, not in the task bar, centred when shown.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    resize(twipsRect(255, 1410, 7290, 4170).size());
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    //                                        name           left   top  width height
    Frame1 = new QFrame(this);  // Frame1          120     0  7080  4050
    Frame1->setObjectName("Frame1");
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setFont(fonts::designFont("Myriad Web Pro Condensed", 8.25));
    placeTwips(Frame1, 120, 0, 7080, 4050);
    imgLogo = new ImageControl(Frame1);  // imgLogo         120  1200  3855  2745  stretched
    imgLogo->setObjectName("imgLogo");
    placeTwips(imgLogo, 120, 1200, 3855, 2745);
    lblProductName = makeLabel(Frame1, "lblProductName", "Produkt");  // 240 120 1995 1545
    lblProductName->setFont(fonts::designFont("Parry Hotter", 32.25, true));
    placeTwips(lblProductName, 240, 120, 1995, 1545);
    lblVersion = makeLabel(Frame1, "lblVersion", "Version");  // 4800 2640 885 285
    lblVersion->setFont(fonts::designFont("Arial", 12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    placeTwips(lblVersion, 4800, 2640, 885, 285);
    lblCopyright = makeLabel(Frame1, "lblCopyright", QStringLiteral("© 2026 Quorvane"));
    lblCopyright->setFont(fonts::designFont("Arial", 8.25));
    placeTwips(lblCopyright, 4560, 3060, 2415, 255);
    lblCompany = makeLabel(Frame1, "lblCompany", QStringLiteral("Das Quorvane-Team"));
    lblCompany->setFont(fonts::designFont("Arial", 8.25));
    placeTwips(lblCompany, 4560, 3270, 2415, 255);

    const QString photo = QStringLiteral(":/photos/splash-photo.jpg");
    imgLogo->showStretched(photo,
                           bundledPhoto(photo, imgLogo->size() * imgLogo->devicePixelRatioF()));

    // Only the frame's own area reacts to clicks; labels and the picture swallow theirs.
    for (QWidget* child : {static_cast<QWidget*>(lblProductName), static_cast<QWidget*>(imgLogo),
                           static_cast<QWidget*>(lblVersion), static_cast<QWidget*>(lblCopyright),
                           static_cast<QWidget*>(lblCompany)})
        child->setAttribute(Qt::WA_NoMousePropagation);
    Frame1->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

void frmSplash::Form_Load() {
    noErrorHandling([&] {
        // Labels size themselves to their text: they keep their left and grow to the right.
        lblVersion->setText(app_info::versionText());
        lblVersion->adjustSize();
        lblProductName->setText(app_info::kTitle);
        lblProductName->adjustSize();
    });
}

void frmSplash::Form_KeyPress(int) { ctx_.windows.Unload(kName); }

void frmSplash::Frame1_Click() { ctx_.windows.Unload(kName); }

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame1 && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { Frame1_Click(); })();
        return true;
    }
    return Window::eventFilter(watched, event);
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Only a key that types a character is a key press: not Shift, Control or Alt on their own,
    // not function or arrow keys, and not the window manager's Alt combinations.
    if (event->text().isEmpty() || event->modifiers().testFlag(Qt::AltModifier)) {
        event->ignore();
        return;
    }
    const int KeyAscii = event->text().at(0).unicode();
    guarded([this, KeyAscii] { Form_KeyPress(KeyAscii); })();
}

}  // namespace quorvane
