/*
 * Lets the user start, stop or replace one media file, drawn as a fixed window over a photograph.
 * The file's name is kept in a dialog control that belongs to Form1, so a choice made through
 * either window is the one played here. The playing itself goes through Module2 under one alias,
 * which has to be closed before another file can be opened under it. Unloading the window closes
 * the alias and brings Form1 back.
 */
#include "media/form2.h"

#include <QIcon>
#include <QPainter>

#include "media/module2.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/twips.h"
#include "viewer/form1.h"

namespace quorvane {

namespace {

// Gives the control itself, not a copy: a Filter or FileName changed through it is changed for
// Form1 too.
CommonDialog& mediaDialog(AppContext& ctx) { return ctx.windows.get<Form1>().CommonDialog1; }

}  // namespace

Form2::Form2(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    // Form2: caption "Medien Player"; fixed single border; minimise, no maximise button;
    // the about window's icon; the background photograph behind all controls.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setCaption(QStringLiteral("Medien Player"));
    setWindowIcon(QIcon(QStringLiteral(":/media-about-icon.png")));
    background_ = QImage(QStringLiteral(":/photos/media-player-photo.jpg"));

    const QFont buttonFont = fonts::designFont(QStringLiteral("MS Sans Serif"), 8.25);
    //                                                           left   top width height
    Command1 = makeButton(this, "Command1", QStringLiteral("Start"));
    placeTwips(Command1, 120, 480, 495, 375);  // graphical, green
    setButtonColour(Command1, QColor(0, 255, 0));
    Command2 = makeButton(this, "Command2", QStringLiteral("Stop"));
    placeTwips(Command2, 720, 480, 495, 375);  // graphical, red
    setButtonColour(Command2, QColor(255, 0, 0));
    Command3 = makeButton(this, "Command3", QStringLiteral("Neue öffnen"));
    placeTwips(Command3, 120, 1080, 1095, 375);  // graphical, cyan
    setButtonColour(Command3, QColor(0, 255, 255));
    for (QPushButton* button : {Command1, Command2, Command3}) button->setFont(buttonFont);
    Label1 = makeLabel(this, "Label1", QString());
    placeTwips(Label1, 0, 2040, 4215, 495);  // white, left-aligned, transparent
    Label1->setFont(fonts::designFont(QStringLiteral("Hand Me Down S (BRK)"), 11.25));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    Label1->setPalette(labelPalette);
    Label1->setAutoFillBackground(false);
    Label1->lower();  // buttons lie above labels

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);

    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));

    // Inner area 4275 x 2475 twips, opening at 5670, 7545; not sizable.
    const QRect inner = twipsRect(5670, 7545, 4275, 2475);
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and 4275 x 2475 twips come to 285
    // x 165 pixels.
    setFixedSize(inner.size());
    setGeometry(inner);  // the inner area; move() would place the outer frame
}

void Form2::Form_Load() {
    noErrorHandling([&] { mediaDialog(ctx_).Filter = Form1::kMediaFilter; });
}

void Form2::Command1_Click() {
    errorsEndHandler([&] { PlayMedia(ctx_.platform, mediaDialog(ctx_).FileName, kAlias); },
                     [](const VbError&) {});  // silently: no message, no beep
}

// Closes the file instead of pausing it, so the next Start opens it again and plays it from the
// beginning.
void Form2::Command2_Click() {
    ErrorsIgnored ignored;
    ignored([&] { StopMedia(ctx_.platform, kAlias); });
}

void Form2::Command3_Click() {
    errorsEndHandler(
        [&] {  // errors end the handler with a message box, whichever step fails
            // Set again at each use, because the dialog is shared and keeps whatever filter it was
            // last given.
            mediaDialog(ctx_).Filter = Form1::kMediaFilter;
            // Comes before StopMedia, so the old file plays on while the dialog is open, and also
            // when ShowOpen raises an error.
            mediaDialog(ctx_).ShowOpen();
            Label1->setText(mediaDialog(ctx_).FileName);
            // Frees the alias for the open command in PlayMedia. If nothing is open under it, the
            // refusal goes unread.
            StopMedia(ctx_.platform, kAlias);
            PlayMedia(ctx_.platform, mediaDialog(ctx_).FileName, kAlias);
        },
        [&](const VbError&) {
            ctx_.platform.message(QStringLiteral("Wiedergabe nicht möglich"), MsgIcon::Critical,
                                  QStringLiteral("Fehler"));
        });
}

// The file is open in the media interface, not in this window, and would stay open there if it
// were not closed here.
void Form2::Form_Unload() {
    noErrorHandling([&] {
        StopMedia(ctx_.platform, kAlias);
        ctx_.windows.Show(Form1::kName);
    });
}

void Form2::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), background_);
}

}  // namespace quorvane
