#include "about/frm_about.h"

#include <QIcon>
#include <QKeyEvent>

#include "about/sysinfo.h"
#include "pictures/bundled_photo.h"
#include "platform/app_info.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/twips.h"

namespace quorvane {

namespace {

// A label in the system's text and button-face colours that paints its background.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width, int height) {
    QLabel* label = makeLabel(parent, name, text);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Button);
    label->setForegroundRole(QPalette::ButtonText);
    placeTwips(label, left, top, width, height);
    return label;
}

void setBlackText(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    label->setPalette(palette);
}

ImageControl* placePhoto(QWidget* parent, const char* name, const QString& resource, int left,
                         int top, int width, int height) {
    auto* image = new ImageControl(parent);
    image->setObjectName(name);
    placeTwips(image, left, top, width, height);
    image->showStretched(resource,
                         bundledPhoto(resource, image->size() * image->devicePixelRatioF()));
    return image;
}

}  // namespace

frmAbout::frmAbout(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    // Fixed dialog border, close box only, not centred; the media player's icon.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/media-about-icon.png")));
    setFont(fonts::designFont("MS Sans Serif", 8.25));

    // clang-format off
    //                                                                         left   top  width height
    lblTitle = placeLabel(this, "lblTitle", QStringLiteral("Titel der Anwendung"), 840,  120, 4605, 600);
    Image1 = placePhoto(this, "Image1", QStringLiteral(":/photos/splash-photo.jpg"),  0,  720, 2040, 1560);
    Image2 = placePhoto(this, "Image2", QStringLiteral(":/photos/about-photo.jpg"), 5040,  720, 1215, 855);
    lblVersion = placeLabel(this, "lblVersion", QStringLiteral("Version"),        2520,  960, 3885, 225);
    Label1 = placeLabel(this, "Label1", QStringLiteral("© 2026 Quorvane"),        2400, 1800, 2175, 255);
    Line1[0] = new LineControl(this, "Line1(0)", 0, 2520, 5549, 2520, Qt::white, 2);
    Line1[1] = new LineControl(this, "Line1(1)", 120, 2520, 5684, 2520, QColor(128, 128, 128), 1);
    lblDescription = placeLabel(this, "lblDescription",
                                QStringLiteral("Der kleinste Bildbetrachter"),     840, 2640, 3885, 450);
    Label2 = placeLabel(this, "Label2", QStringLiteral("Fotos: Das Quorvane-Team"), 840, 3360, 3855, 255);
    Label3 = placeLabel(this, "Label3", QStringLiteral("„Klein, aber fein.“"),   1920, 3720, 2895, 255);
    cmdOK = makeButton(this, "cmdOK", QStringLiteral("&OK"));
    placeTwips(cmdOK,                                                             5280, 3240, 1260, 345);
    cmdSysInfo = makeButton(this, "cmdSysInfo", QStringLiteral("&System-Info..."));
    placeTwips(cmdSysInfo,                                                        5280, 3720, 1245, 345);
    // clang-format on
    lblTitle->setFont(fonts::designFont("Parry Hotter", 11.25));
    setBlackText(lblTitle);
    setBlackText(lblDescription);

    // The photograph lies above the version label where they meet; buttons lie above all.
    Image2->raise();
    cmdOK->raise();
    cmdSysInfo->raise();

    // Only the buttons take the focus, "&OK" first; Enter presses the focused button.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdSysInfo->setAutoDefault(true);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, guarded([this] { cmdOK_Click(); }));
    connect(cmdSysInfo, &QPushButton::clicked, this, guarded([this] { cmdSysInfo_Click(); }));

    // Inner area 6795 x 4185 twips at 2340, 1935; not resizable.
    const QRect inner = twipsRect(2340, 1935, 6795, 4185);
    setFixedSize(inner.size());
    setGeometry(inner);  // the inner area; move() would place the outer frame
}

void frmAbout::Form_Load() {
    noErrorHandling([&] {
        setCaption(app_info::kTitle + QStringLiteral("-Info"));
        lblVersion->setText(app_info::versionText());
        lblTitle->setText(app_info::kTitle);
    });
}

void frmAbout::cmdOK_Click() {
    noErrorHandling([&] { ctx_.windows.Unload(kName); });
}

void frmAbout::cmdSysInfo_Click() {
    noErrorHandling([&] { StartSysInfo(); });
}

void frmAbout::StartSysInfo() {
    Platform& platform = ctx_.platform;
    quorvane::StartSysInfo(*platform.registry, *platform.programs, *platform.messageBoxes);
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // Reaches the window when no button took the key: Enter and Esc both mean "&OK".
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            cmdOK->click();
            return;
        default:
            Window::keyPressEvent(event);
    }
}

}  // namespace quorvane
