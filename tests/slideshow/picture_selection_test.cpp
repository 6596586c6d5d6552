// The slideshow window: opening it, choosing pictures into its list, clearing the list, and
// what a person finds in it (tab order, names read out).
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "slideshow_fixture.h"

namespace quorvane {
namespace {

using testing::SlideshowTest;

using PictureSelection = SlideshowTest;

TEST_F(PictureSelection, OnePictureReplacesTheWholeList) {
    // Two old entries make replacing visible: appending would leave three entries, and overwriting
    // the first would leave two.
    setEntries({"alt1.jpg", "alt2.jpg"});
    const QString a = picture("a.jpg");
    app.chooser->answer({a});
    form4().Command1_Click();
    EXPECT_EQ(entries(), QStringList{a});

    ASSERT_EQ(app.chooser->requests.size(), 1);
    const ChooserRequest& request = app.chooser->requests.first();
    EXPECT_FALSE(request.save);
    EXPECT_TRUE(request.multiple);
    EXPECT_EQ(request.fileName, QString());
    EXPECT_TRUE(form4().CommonDialog1.Filter.startsWith("Bilder (*.jpg)|*.jpg|Alle Bilder|*."));
    // Filter is a row of description and pattern pairs parted by bars. Each pair becomes one
    // filter with its pattern in brackets, and as the description already names the pattern,
    // "*.jpg" appears twice in the first.
    const QStringList filters = CommonDialog::nameFilters(form4().CommonDialog1.Filter);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Bilder (*.jpg) (*.jpg)");
    EXPECT_TRUE(request.selectedFilter.isEmpty());
    EXPECT_TRUE(filters[1].startsWith("Alle Bilder (*.")) << filters[1].toStdString();
    // The blanks on both sides make sure that *.heic is a pattern of its own within the list.
    EXPECT_TRUE(filters[1].contains(" *.heic ")) << filters[1].toStdString();
    EXPECT_TRUE(form4().CommonDialog1.CancelError);
    EXPECT_EQ(form4().CommonDialog1.Flags, 0x80200);
}

TEST_F(PictureSelection, DroppedFilesAreAppendedInTheirOrder) {
    setEntries({"alt.jpg"});
    // b comes before a in the drop below, so a list sorted by name would fail the test.
    const QString b = picture("b.jpg"), a = picture("a.jpg");
    // Plays a drag by hand: the enter event first, then the drop, both sent to the viewport, which
    // is the widget that receives a list view's mouse and drag events. sendEvent returns after
    // handling, so the events and their data may live on the stack.
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* list = form4().List1->viewport();
        QDragEnterEvent enter({5, 5}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDropEvent event({5, 5}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &event);
        return enter.isAccepted() && event.isAccepted();
    };
    EXPECT_TRUE(drop({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}));
    // One folder among the files gets the whole drop refused: a.jpg is not appended a second time,
    // as the next check shows.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path())}));
    EXPECT_EQ(entries(), (QStringList{"alt.jpg", b, a}));
}

TEST_F(PictureSelection, SeveralPicturesBecomeFolderSlashNameInTheDialogsOrder) {
    // Created in another order than the dialog answers, so the entries can be seen to follow the
    // answer.
    const QString c = picture("c.jpg"), a = picture("a.jpg"), b = picture("b.jpg");
    app.chooser->answer(QStringList{a, b, c});
    form4().Command1_Click();
    EXPECT_EQ(entries(),
              (QStringList{dir.path() + "/a.jpg", dir.path() + "/b.jpg", dir.path() + "/c.jpg"}));
}

// Several pictures are put together as folder, slash and name. For the root folder that is "/" +
// "/" + "a.jpg", hence "//a.jpg".
TEST_F(PictureSelection, PicturesInTheRootFolderKeepTheDoubledSeparator) {
    app.chooser->answer(QStringList{"/a.jpg", "/b.jpg"});
    form4().Command1_Click();
    EXPECT_EQ(entries(), (QStringList{"//a.jpg", "//b.jpg"}));
}

TEST_F(PictureSelection, CancelKeepsTheListAsItWas) {
    // The empty entry in the middle must survive too, so the list may not be cleared before the
    // dialog has an answer.
    setEntries({"eins.jpg", "", "zwei.jpg"});
    app.chooser->cancel();
    form4().Command1_Click();
    EXPECT_EQ(entries(), (QStringList{"eins.jpg", "", "zwei.jpg"}));
    EXPECT_TRUE(app.boxes->shown.isEmpty());
}

TEST_F(PictureSelection, TooManyFilesForTheBufferSaysSoOnceAndKeepsTheList) {
    setEntries({"eins.jpg"});
    QStringList many;
    // The names alone make 10 x 17 + 20 x 18 = 530 characters, which is too many for the dialog's
    // buffer. The old entry stays because the list is replaced only after a selection that fits.
    for (int i = 0; i < 30; ++i) many << dir.path() + QStringLiteral("/urlaubsbild-%1.jpg").arg(i);
    app.chooser->answer(many);
    form4().Command1_Click();
    EXPECT_EQ(entries(), QStringList{"eins.jpg"});
    ASSERT_EQ(app.boxes->shown.size(), 1);
    EXPECT_EQ(app.boxes->shown[0].text, "Es wurden zu viele Dateien ausgewählt!");
    EXPECT_EQ(app.boxes->shown[0].icon, MsgIcon::None);
    EXPECT_EQ(app.boxes->shown[0].title, "Quorvane");
}

TEST_F(PictureSelection, ListeLeerenEmptiesOnlyTheList) {
    setEntries({"a.jpg", "b.jpg"});
    // Values a fresh window would not show, so that a reset of the index or the progress bar along
    // with the list would be noticed.
    app.ctx->SlideIndex = 5;
    form4().ProgressBar1->setValue(2);
    form4().Command6_Click();
    EXPECT_EQ(form4().List1->ListCount(), 0);
    EXPECT_EQ(app.ctx->SlideIndex, 5);
    EXPECT_EQ(form4().ProgressBar1->Value(), 2);
    EXPECT_TRUE(form4().Timer1->Enabled());
    form4().Command6_Click();  // on an empty list
    EXPECT_EQ(form4().List1->ListCount(), 0);
}

TEST_F(PictureSelection, DiaShowAgainBringsTheSameWindowWithItsList) {
    // The address is kept because equal contents would not prove that the window is the same one.
    Form4* first = &form4();
    setEntries({"a.jpg"});
    form1().Command4_Click();
    EXPECT_EQ(&form4(), first);
    EXPECT_EQ(entries(), QStringList{"a.jpg"});
    EXPECT_TRUE(form1().isVisible());
}

TEST_F(PictureSelection, ReopeningBuildsTheWindowAfreshButKeepsSlideIndex) {
    setEntries({"a.jpg"});
    // Moved away from its initial 2000, so the check after reopening shows that the slider was
    // built anew.
    form4().Slider1->setValue(7000);
    // SlideIndex lives in the program's context and not in the window, which is why it outlasts
    // closing it.
    app.ctx->SlideIndex = 3;
    form4().close();
    EXPECT_FALSE(windows().isLoaded(Form4::kName));

    form1().Command4_Click();
    EXPECT_EQ(form4().List1->ListCount(), 0);
    EXPECT_EQ(form4().Slider1->Value(), 2000);
    EXPECT_EQ(form4().ProgressBar1->Max(), 100);
    EXPECT_TRUE(form4().Timer1->Enabled());
    // The timer is on but has no interval yet; Start or a click on the slider takes one from the
    // slider.
    EXPECT_EQ(form4().Timer1->Interval(), 0);
    EXPECT_EQ(app.ctx->SlideIndex, 3);
}

TEST_F(PictureSelection, ClosingTheMainWindowClosesTheSlideshowWindow) {
    // Form1 is unloaded through the registry, and Form4 has to go with it without being closed by
    // itself.
    windows().Unload(Form1::kName);
    EXPECT_FALSE(windows().isLoaded(Form4::kName));
}

TEST_F(PictureSelection, TabGoesFromTheListThroughButtonsAndSliderWhichCarryTheirGermanNames) {
    Form4& f = form4();
    QList<QWidget*> order;
    QWidget* w = f.List1;
    // The focus chain is a ring, so the walk ends when it is back at the list. The condition
    // stands at the end because it would already stop the loop at its start.
    do {
        // The chain also holds widgets that Tab skips. isVisibleTo asks whether a widget would
        // show if the window did, so the result does not depend on the window being on screen.
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&f)) order << w;
        w = w->nextInFocusChain();
    } while (w != f.List1);
    EXPECT_EQ(order, (QList<QWidget*>{f.List1, f.Command1, f.Command2, f.Slider1, f.Command3,
                                      f.Command4, f.Command5, f.Command6}));

    EXPECT_EQ(f.Caption(), "Diashow");
    // These names are what a screen reader speaks for the buttons and the slider.
    EXPECT_EQ(f.Command1->accessibleName(), "Dateien auswählen");
    EXPECT_EQ(f.Command4->accessibleName(), "Liste speichern unter");
    EXPECT_EQ(f.Command4->toolTip(), "Liste speichern unter");
    EXPECT_EQ(f.Command5->accessibleName(), "Gespeicherte Liste öffnen");
    EXPECT_EQ(f.Command6->accessibleName(), "Liste leeren");
    EXPECT_EQ(f.Slider1->accessibleName(), "Anzeigedauer der Bilder");
    EXPECT_FALSE(f.Command4->icon().isNull());
    EXPECT_FALSE(f.Command5->icon().isNull());
    EXPECT_FALSE(f.Image1->picture().pixels.isNull());
    EXPECT_FALSE(f.windowIcon().isNull());
}

}  // namespace
}  // namespace quorvane
