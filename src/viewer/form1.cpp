/*
 * Builds the main window and answers its buttons, shortcuts and folder browsing. A path comes from
 * the command line, the file dialog or a browsing step; it goes into Tag and the caption first,
 * then FitPicture decodes the file at the size it will be shown and puts it into Image1. Tag is
 * also the hand-over to Form3, which reads it when it loads. The other windows are reached by name
 * through ctx_.windows. Failing commands end in a beep or a message box, while browseTo leaves the
 * error to its caller.
 */
#include "viewer/form1.h"

#include <QIcon>
#include <QLabel>
#include <QShortcut>

#include "platform/app_info.h"
#include "platform/errors.h"
#include "platform/twips.h"
#include "properties/properties_window.h"
#include "viewer/browse/browsing.h"
#include "viewer/browse/picture_filter.h"
#include "viewer/replace.h"
#include "viewer/view/animation_player.h"
#include "viewer/view/fit_picture.h"
#include "viewer/view/status_text.h"
#include "viewer/view/turning.h"

namespace quorvane {

namespace {
const QString kPictureFilter = QStringLiteral("Bilder *.JPG, *.BMP, *.GIF|*.jpg; *.bmp; *.gif");
}

// The pointer members are owned through Qt's parent chain: menu bar and client belong to the
// window, images and buttons to client, so nothing here deletes them. Overlays, shortcuts and
// browsing come last because they use the widgets made before them.
Form1::Form1(AppContext& ctx)
    : Window(ctx.windows, kName), CommonDialog1(*ctx.platform.fileChooser), ctx_(ctx) {
    // Form1: caption "Quorvane"; sizable; minimise button, no maximise button; program icon.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setCaption(app_info::kTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvane.png")));

    menuBar = new QMenuBar(this);
    info = menuBar->addAction(QStringLiteral("&Info"));
    connect(info, &QAction::triggered, this, guarded([this] { info_Click(); }));
    // Read after the Info entry is added, since the size hint depends on the menu's entries.
    const int menuHeight = menuBar->sizeHint().height();
    client = new QWidget(this);

    //                                          name        left   top  width height
    Image1 = new ImageControl(client);  // Image1     600    720  5055  3495
    placeTwips(Image1, 600, 720, 5055, 3495);
    Image1->setObjectName("Image1");
    Picture1 = new PictureBox(client);  // Picture1     0   2040   375   855  hidden
    // This size counts although the box is hidden: FitPicture takes it as the outer size of an
    // empty picture. At 15 twips to the pixel it is 25 x 57 pixels, taller in proportion than the
    // 5055 x 3495 box, so such a picture is fitted to the height and Image1 becomes 102 x 233
    // pixels.
    placeTwips(Picture1, 0, 2040, 375, 855);
    Picture1->setObjectName("Picture1");
    Picture1->hide();
    Command1 = makeButton(client, "Command1", QStringLiteral("Öffnen"));
    placeTwips(Command1, 120, 120, 975, 375);
    Command3 = makeButton(client, "Command3", QStringLiteral("Vollbild"));
    placeTwips(Command3, 1560, 120, 1095, 375);
    Command4 = makeButton(client, "Command4", QStringLiteral("Dia-Show"));
    placeTwips(Command4, 2880, 120, 975, 375);
    Command2 = makeButton(client, "Command2", QStringLiteral("Andere Medien öffnen"));
    placeTwips(Command2, 3960, 120, 1935, 375);
    Image1->lower();  // buttons lie above images

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back. Tab goes from Command1 to Command2 at the far right, then back to Command3
    // and Command4.
    setTabOrder(Picture1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);

    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));

    // Inner area 5985 x 4245 twips below the menu bar; the window's inner area, menu bar first,
    // opens at 4740, 2100. setGeometry places the inner area; move() would place the outer frame.
    const QRect inner = twipsRect(4740, 2100, 5985, 4245);
    // The menu's height is added to the window rather than taken from the client, which keeps its
    // full 399 x 283 pixels at 15 twips to the pixel.
    menuBar->setGeometry(0, 0, inner.width(), menuHeight);
    client->setGeometry(0, menuHeight, inner.width(), inner.height());
    setGeometry(inner.adjusted(0, 0, 0, menuHeight));

    // Over the picture's box, raised when they show.
    const auto box = [this] { return twipsRect(600, 720, 5055, 3495) & client->rect(); };
    notice = new PictureNotice(client, *Image1, box);
    // FitPicture resizes Image1 to the picture, so the overlay follows its geometry. With no
    // picture that geometry may be left from an earlier one, and the fixed box is used instead.
    status = new StatusOverlay(client, [this, box] {
        return Image1->picture().isEmpty() ? box() : Image1->geometry() & client->rect();
    });
    // Ctrl+O opens as "Öffnen" does, F11 as "Vollbild"; no button caption or menu entry has a
    // mnemonic but "&Info" (Alt+I).
    const std::pair<QKeySequence, void (Form1::*)()> commandKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), &Form1::Command1_Click},
        {QKeySequence(Qt::Key_F11), &Form1::Command3_Click},
    };
    for (const auto& [keys, handler] : commandKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // The handler is copied into the lambda because the table is gone once the constructor
        // returns. The copy is spelled out since C++17 does not let a structured binding be
        // captured directly.
        connect(shortcut, &QShortcut::activated, this,
                guarded([this, handler = handler] { (this->*handler)(); }));
    }

    // Alt+Enter opens the shown picture's properties, or closes them.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)}) {
        // Qt tells the main Return key from Enter on the keypad, so each gets its own shortcut.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this,
                guarded([this] { properties_window::toggle(ctx_, kName); }));
    }

    // Attached only now because the PictureWindow overrides use Image1, notice and status without
    // checking them for null.
    browsing::attach(ctx, *this, Image1, false);
    animation_player::attach(*Image1);
    // R turns clockwise, Shift+R counter-clockwise.
    for (const int quarters : {1, -1}) {
        const QKeySequence keys =
            quarters > 0 ? QKeySequence(Qt::Key_R) : QKeySequence(Qt::SHIFT | Qt::Key_R);
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                guarded([this, quarters] { turnPicture(quarters); }));
    }
    // G opens the overview of the shown picture's folder.
    connect(new QShortcut(QKeySequence(Qt::Key_G), this), &QShortcut::activated, this,
            guarded([this] { ctx_.windows.Show(QStringLiteral("Overview")); }));
}

// The fit at the end runs even without a command line, then with an empty path. Errors there have
// their own handler, so the user hears a beep and the window stays.
void Form1::Form_Load() {
    QString path;
    ErrorsIgnored ignored;  // errors ignored while the command line is taken
    const QString& commandLine = ctx_.platform.commandLine;
    if (ignored.test([&] { return !commandLine.isEmpty(); })) {
        // The whole command line is taken as one path, spaces included; only the quotes around it
        // go. Each step is wrapped separately, so one that fails does not keep the next from
        // running.
        ignored([&] { path = Replace(commandLine, QStringLiteral("\""), QString()); });
        ignored([&] { Tag = path; });
        ignored([&] { setCaption(QStringLiteral("Quorvane - ") + path); });
    }
    errorsEndHandler([&] { FitPicture(path, *Picture1, *Image1, kBoxWidth, kBoxHeight); },
                     [&](const VbError&) { ctx_.platform.beep(); });
}

void Form1::Form_Unload() {
    ErrorsIgnored ignored;
    ignored([&] { ctx_.windows.Unload(QStringLiteral("Form4")); });
    // Wrapped on its own, so a failure to unload Form4 does not leave the overview open.
    ignored([&] { ctx_.windows.Unload(QStringLiteral("Overview")); });  // it shows our folder
}

void Form1::Command1_Click() {
    errorsEndHandler(
        [&] {  // errors end the handler with a beep
            // Set before every use because Command2_Click leaves its media filter on the same
            // dialog object.
            CommonDialog1.Filter = withAllPictures(kPictureFilter);
            // Cancel changes nothing: the name the dialog offered is not opened.
            if (!CommonDialog1.ShowOpenUnlessCancelled()) return;
            const QString path = CommonDialog1.FileName;
            // Set before the fit: if the file cannot be opened, Tag and caption already name it,
            // and Form3 would load that path.
            Tag = path;
            setCaption(QStringLiteral("Quorvane - ") + path);
            FitPicture(path, *Picture1, *Image1, kBoxWidth, kBoxHeight);
        },
        [&](const VbError&) { ctx_.platform.beep(); });
}

void Form1::Command3_Click() {
    noErrorHandling([&] {
        // Hidden, not unloaded: Form3 reads this window's Tag while loading and shows the window
        // again when it unloads.
        ctx_.windows.Hide(kName);
        ctx_.windows.Show(QStringLiteral("Form3"));
    });
}

void Form1::Command4_Click() {
    noErrorHandling([&] { ctx_.windows.Show(QStringLiteral("Form4")); });
}

void Form1::Command2_Click() {
    errorsEndHandler(
        [&] {  // errors end the handler with a message box
            CommonDialog1.Filter = kMediaFilter;
            CommonDialog1.ShowOpen();
            ctx_.windows.Show(QStringLiteral("Form2"));
            // The file name reaches Form2 through its label, not through Tag, so the picture here
            // and its path stay as they are.
            ctx_.windows.control<QLabel>(QStringLiteral("Form2"), "Label1")
                .setText(CommonDialog1.FileName);
        },
        [&](const VbError&) {
            ctx_.platform.message(QStringLiteral("Öffnen nicht möglich"), MsgIcon::Exclamation,
                                  QStringLiteral("Fehler"));
        });
}

void Form1::info_Click() {
    noErrorHandling([&] { ctx_.windows.Show(QStringLiteral("frmAbout")); });  // not modal, no owner
}

// The turn count is read from the shown picture, not kept in a member as Form3 does. Tag and
// caption stay, since the path is the same.
void Form1::turnPicture(int quarters) {
    const Picture& shown = Image1->picture();
    if (shown.isEmpty()) return;
    // Adding a quarter can step outside a full turn, as in 3 + 1 = 4 or 0 - 1 = -1, hence the
    // normalising.
    const int turns = turning::normalised(shown.turns + quarters);
    errorsEndHandler(
        [&] {
            const QString path = shown.path;  // FitPicture replaces the shown picture
            FitPicture(path, *Picture1, *Image1, kBoxWidth, kBoxHeight, turns);
        },
        [&](const VbError&) { ctx_.platform.beep(); });
}

// Has no handler of its own, unlike Command1_Click: an error from FitPicture goes on to the
// caller.
void Form1::browseTo(const QString& path) {
    Tag = path;
    setCaption(QStringLiteral("Quorvane - ") + path);
    FitPicture(path, *Picture1, *Image1, kBoxWidth, kBoxHeight);
}

void Form1::showNoPicture(const QString& path, const QString& text) {
    Tag = path;
    setCaption(QStringLiteral("Quorvane - ") + path);
    // With the picture empty, turnPicture does nothing and the status overlay goes back to the
    // fixed box.
    Image1->setPicture(Picture{});
    notice->showNotice(text);
}

void Form1::showPosition(FolderPosition position) {
    status->showText(status_text::position(position.index, position.count));
}

QString Form1::Replace(const QString& Text, const QString& sOld, const QString& sNew, qint32 Start,
                       qint32 Count, qint32 Compare) {
    // The namespace must be written out: inside the class the plain name finds this member, which
    // takes no ReplaceState.
    return quorvane::Replace(ctx_.windowLevel<ReplaceState>(), Text, sOld, sNew, Start, Count,
                             Compare);
}

}  // namespace quorvane
