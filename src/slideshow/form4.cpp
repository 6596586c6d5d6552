#include "slideshow/form4.h"

#include <QApplication>
#include <limits>

#include "platform/app_info.h"
#include "platform/busy_scope.h"
#include "platform/errors.h"
#include "platform/file_drops.h"
#include "platform/twips.h"
#include "platform/wrapping_button.h"
#include "slideshow/list_file.h"
#include "slideshow/slideshow_icons.h"
#include "viewer/browse/picture_filter.h"
#include "viewer/form3.h"
#include "viewer/view/picture_cache.h"

namespace quorvane {

namespace {

const QString kPictureFilter = QStringLiteral("Bilder (*.jpg)|*.jpg");
const QString kListFilter = QStringLiteral("Diashow-Listen (*.dia)|*.dia");
constexpr qint32 kExplorerMultiSelect = CommonDialog::kExplorer | CommonDialog::kAllowMultiSelect;

// A graphical button: its picture centred on the face, its tooltip also its accessible name.
QPushButton* makePictureButton(QWidget* parent, const char* name, const QIcon& picture,
                               const QString& toolTip) {
    QPushButton* button = makeButton(parent, name, QString());
    button->setIcon(picture);
    button->setIconSize(QSize(32, 32));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}

Picture iconPicture(const QIcon& icon) {
    QImage pixels = icon.pixmap(QSize(32, 32)).toImage();
    return Picture{QString(), pixels.size(), pixels, QRect()};
}

}  // namespace

Form4::Form4(AppContext& ctx)
    : Window(ctx.windows, kName), CommonDialog1(*ctx.platform.fileChooser), ctx_(ctx) {
    // Form4: caption "Diashow", its own icon; sizable with minimise and maximise buttons;
    // placed where the window system puts new windows.
    setWindowFlags(Qt::Window);
    setCaption(QStringLiteral("Diashow"));
    setWindowIcon(slideshow_icons::window());
    resize(twipsRect(60, 345, 5625, 4275).size());
    createControls();
    placeControls();
    connectEvents();
}

void Form4::createControls() {
    Command1 = makeWrappingButton(this, "Command1", QStringLiteral("Dateien auswählen"));
    Command4 = makePictureButton(this, "Command4", slideshow_icons::floppyDisk(),
                                 QStringLiteral("Liste speichern unter"));
    Command5 = makePictureButton(this, "Command5", slideshow_icons::openFolder(),
                                 QStringLiteral("Gespeicherte Liste öffnen"));
    Command6 = makeWrappingButton(this, "Command6", QStringLiteral("Liste leeren"));
    List1 = new ListBox(this);  // unsorted, one line selectable
    List1->setObjectName("List1");
    Image1 = new ImageControl(this);  // the clock face, stretched to the control
    Image1->setObjectName("Image1");
    Image1->setStretch(true);
    Image1->setPicture(iconPicture(slideshow_icons::clockFace()));
    Slider1 = new SliderControl(this);  // display time in ms: 1000 to 10000, 2000 at design
    Slider1->setObjectName("Slider1");
    Slider1->setRange(1000, 10000);
    Slider1->setValue(2000);
    Slider1->setSingleStep(500);
    Slider1->setPageStep(1000);
    Slider1->setToolTip(QStringLiteral("Anzeigedauer der Bilder"));
    Slider1->setAccessibleName(Slider1->toolTip());
    ProgressBar1 = new ProgressBarControl(this);  // minimum 0, maximum 100, value 0
    ProgressBar1->setObjectName("ProgressBar1");
    Command2 = makeButton(this, "Command2", QStringLiteral("Start"));
    Command3 = makeButton(this, "Command3", QStringLiteral("stop"));
    Timer1 = new TimerControl(this);  // not visible; on, interval 0
    Timer1->setObjectName("Timer1");
    Timer1->setEnabled(true);
    Timer1->setInterval(0);
}

void Form4::placeControls() {
    // clang-format off
    const struct { QWidget* control; int left, top, width, height; } layout[] = {
        // control      left   top  width height
        {Command1,      120,   120, 1335,  615},   // "Dateien auswählen"
        {Command4,     1800,   120,  615,  615},   // floppy disk, "Liste speichern unter"
        {Command5,     2520,   120,  615,  615},   // open folder, "Gespeicherte Liste öffnen"
        {Command6,     3360,   120,  735,  615},   // "Liste leeren"
        {List1,         120,   960, 3975, 1620},   // the picture list
        {Image1,       2760,  2880,  360,  360},   // clock face
        {Slider1,      3120,  2880, 2175,  255},   // "Anzeigedauer der Bilder"
        {ProgressBar1,  120,  3360, 1815,  255},
        {Command2,     3120,  3600, 1335,  495},   // "Start"
        {Command3,     4680,  3600,  735,  495},   // "stop"
    };
    // clang-format on
    for (const auto& place : layout)
        placeTwips(place.control, place.left, place.top, place.width, place.height);
    Image1->lower();  // buttons, lists, sliders and progress bars lie above images

    setTabOrder(List1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Slider1);
    setTabOrder(Slider1, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Command5);
    setTabOrder(Command5, Command6);
    setTabOrder(Command6, ProgressBar1);
}

void Form4::connectEvents() {
    // Files dropped onto the list are added to it, as "Dateien auswählen" adds them.
    new FileDropTarget(*List1->viewport(), [this](const QStringList& files) {
        for (const QString& file : files) List1->AddItem(file);
    });

    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command6, &QPushButton::clicked, this, guarded([this] { Command6_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Slider1, &SliderControl::Click, this, guarded([this] { Slider1_Click(); }));
    connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, guarded([this] { Command5_Click(); }));
    // An unloaded window is destroyed a moment later; until then its timer raises nothing.
    connect(Timer1, &TimerControl::Timer, this, guarded([this] {
                if (ctx_.windows.ifLoaded(kName) == this) Timer1_Timer();
            }));
    // Whether the show steps, for the full view's browsing keys.
    connect(Timer1, &TimerControl::changed, this, [this] {
        ctx_.slideshowRuns = Timer1->Enabled() && Timer1->Interval() > 0;
        if (!ctx_.slideshowRuns) ctx_.slideshowFullScreen = false;
    });
}

Form4::~Form4() {
    ctx_.slideshowRuns = false;
    ctx_.slideshowFullScreen = false;
}

void Form4::Command1_Click() {
    errorsEndHandler(
        [&] {  // errors end the handler silently; two failures of the dialog are treated apart
            bool nothingChosen = false;
            CommonDialog1.FileName = QString();
            CommonDialog1.Filter = withAllPictures(kPictureFilter);
            CommonDialog1.CancelError = true;
            CommonDialog1.Flags = kExplorerMultiSelect;
            try {
                CommonDialog1.ShowOpen();
            } catch (const VbError& error) {
                if (error.number() == err::kDialogCancelled) {
                    nothingChosen = true;
                } else if (error.number() == err::kDialogBufferTooSmall) {
                    ctx_.platform.message(QStringLiteral("Es wurden zu viele Dateien ausgewählt!"),
                                          MsgIcon::None, app_info::kTitle);
                    return;
                } else {
                    throw;
                }
            }
            if (nothingChosen) return;

            List1->Clear();
            const QString result = CommonDialog1.FileName;
            if (!result.contains(QChar(0))) {
                List1->AddItem(result);
                return;
            }
            // The folder, then every chosen name, separated by NUL characters.
            const QStringList pieces = result.split(QChar(0));
            for (qsizetype i = 1; i < pieces.size(); ++i)
                List1->AddItem(pieces[0] + QLatin1Char('/') + pieces[i]);
        },
        [](const VbError&) {});
}

void Form4::Command6_Click() {
    noErrorHandling([&] { List1->Clear(); });
}

void Form4::Command2_Click() {
    noErrorHandling([&] {
        const qint16 count = List1->ListCount();
        ProgressBar1->setMax(count);
        Timer1->setInterval(Slider1->Value());
        ctx_.SlideIndex = 0;
        Timer1->setEnabled(true);
    });
    prefetchNextPicture();
}

void Form4::Command3_Click() {
    noErrorHandling([&] { Timer1->setEnabled(false); });
}

void Form4::Slider1_Click() {
    noErrorHandling([&] { Timer1->setInterval(Slider1->Value()); });
    prefetchNextPicture();
}

void Form4::Timer1_Timer() {
    ErrorsIgnored ignored;  // every failing statement is skipped; a failing test counts as true
    qint16& SlideIndex = ctx_.SlideIndex;
    if (ignored.test([&] { return List1->ListCount() >= ProgressBar1->Value(); }))
        ignored([&] { ProgressBar1->setValue(ProgressBar1->Value() + 1); });
    ignored([&] { ctx_.windows.Unload(Form3::kName); });
    ignored([&] { ctx_.windows.Load(QStringLiteral("Form1")).Tag = List1->List(SlideIndex); });
    ignored([&] { ctx_.windows.Load(Form3::kName); });
    ignored([&] { ctx_.windows.Show(Form3::kName); });
    if (ignored.test([&] { return List1->List(SlideIndex).isEmpty(); })) {
        ignored([&] { Timer1->setEnabled(false); });
        ignored([&] {
            ctx_.platform.message(QStringLiteral("Diashow beendet"), MsgIcon::Information,
                                  QStringLiteral("Ende"));
        });
        ignored([&] { ctx_.windows.Unload(Form3::kName); });
        ignored([&] { ProgressBar1->setValue(0); });
    }
    ignored([&] {
        if (SlideIndex == std::numeric_limits<qint16>::max())
            quorvane::raise(err::kOverflow, "Overflow");
        ++SlideIndex;
    });
    prefetchNextPicture();
}

void Form4::Command4_Click() {
    errorsEndHandler(
        [&] {  // errors end the handler silently
            CommonDialog1.FileName = QString();
            CommonDialog1.CancelError = true;
            CommonDialog1.DefaultExt = QStringLiteral("dia");
            CommonDialog1.Filter = kListFilter;
            CommonDialog1.ShowSave();
            QStringList entries;
            const qint16 count = List1->ListCount();
            for (qint16 index = 0; index < count; ++index) entries << List1->List(index);
            list_file::write(CommonDialog1.FileName, entries);
        },
        [&](const VbError& error) {  // Cancel ends it silently; a list not saved is said
            if (error.number() == err::kDialogCancelled) return;
            ctx_.platform.message(QStringLiteral("Die Liste konnte nicht gespeichert werden.\n") +
                                      error.description(),
                                  MsgIcon::Exclamation, QStringLiteral("Diashow"));
        });
}

void Form4::Command5_Click() {
    CommonDialog1.CancelError = true;  // before the error pattern: it cannot fail
    errorsEndHandler(
        [&] {  // errors end the handler silently
            CommonDialog1.Filter = kListFilter;
            CommonDialog1.DefaultExt = QStringLiteral("dia");
            CommonDialog1.ShowOpen();
            BusyScope busy;  // a long list keeps the windows painting while it loads
            // Once the list is full, the rest of the file is only counted, for the message.
            qint64 inFile = 0;
            qint64 added = 0;
            bool full = false;
            list_file::read(CommonDialog1.FileName, [&](const QString& entry) {
                ++inFile;
                if (!full) {
                    try {
                        List1->AddItem(entry);
                        ++added;
                    } catch (const VbError& error) {
                        if (error.number() != err::kOverflow) throw;
                        full = true;
                    }
                }
                busy.breathe();
            });
            if (full) {
                ctx_.platform.message(QStringLiteral("Die Liste ist voll: %1 von %2 Einträgen "
                                                     "wurden gelesen.")
                                          .arg(added)
                                          .arg(inFile),
                                      MsgIcon::Exclamation, QStringLiteral("Diashow"));
            }
        },
        [&](const VbError& error) {  // silently, except for a file that is no list at all
            if (error.number() != err::kInvalidFileFormat) return;
            ctx_.platform.message(QStringLiteral("Die Datei ist keine Diashow-Liste."),
                                  MsgIcon::Information, QStringLiteral("Diashow"));
        });
}

void Form4::prefetchNextPicture() {
    // Only while steps come: the entry at SlideIndex is what the next step shows, in a full view
    // built afresh and not yet shown (whose device pixel ratio is the application's).
    if (!Timer1->Enabled() || Timer1->Interval() <= 0 || ctx_.SlideIndex < 0) return;
    const qreal ratio = qApp->devicePixelRatio();
    picture_cache::prefetch(
        List1->List(ctx_.SlideIndex),
        [ratio](QSize size) { return Form3::shownSizeFor(size, ratio); },
        Form3::visibleLimitFor(ratio));
}

}  // namespace quorvane
