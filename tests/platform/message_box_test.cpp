// The real message box: a modal QMessageBox with the text, icon and title asked for and a
// single OK button; show() returns once a person answers it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/platform.h"

namespace quorvane {
namespace {

// Holds copies of what the box showed, because the checks run after show() has returned and the
// box is closed.
struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons standardButtons;
};

// Shows the box through the real platform; a person looks at it and presses Enter, which
// answers it with its one button.
SeenBox showAndAnswer(MessageBoxes& boxes, const QString& text, MsgIcon icon,
                      const QString& title) {
    SeenBox seen;
    bool answered = false;
    // show() does not return until the box is answered, so the answer has to come from a timer
    // that fires in the event loop running meanwhile. It must be started before show().
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up do nothing, and the next one looks again. Once it is
        // answered, later ticks must not overwrite what was seen.
        if (!box || answered || !box->isVisible()) return;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.modal = box->isModal();
        seen.format = box->textFormat();
        seen.standardButtons = box->standardButtons();
        for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
        // Set before the key press, so that a tick arriving while the box closes finds it already
        // answered.
        answered = true;
        // Return presses the box's default button, which is the only one it has.
        QTest::keyClick(box, Qt::Key_Return);
    });
    person.start(20);
    boxes.show(text, icon, title);
    EXPECT_TRUE(answered) << "show() returned before the box was answered";
    return seen;
}

TEST(RealMessageBox, ShowsTextIconTitleAndOnlyOkAndWaitsForTheAnswer) {
    const std::unique_ptr<Platform> platform = Platform::real({});
    const struct {
        MsgIcon icon;
        QMessageBox::Icon shown;
    } cases[] = {
        {MsgIcon::None, QMessageBox::NoIcon},
        {MsgIcon::Information, QMessageBox::Information},
        {MsgIcon::Exclamation, QMessageBox::Warning},
        {MsgIcon::Critical, QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        const SeenBox seen =
            showAndAnswer(*platform->messageBoxes, "Diashow beendet\nZeile 2", c.icon, "Ende");
        EXPECT_EQ(seen.text, "Diashow beendet\nZeile 2");
        EXPECT_EQ(seen.title, "Ende");
        // Exclamation is the one whose name differs in Qt, where it is shown as Warning.
        EXPECT_EQ(seen.icon, c.shown) << int(c.icon);
        EXPECT_EQ(seen.buttons, QStringList{"OK"});
        EXPECT_EQ(seen.standardButtons, QMessageBox::Ok);
        EXPECT_TRUE(seen.modal);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box stayed open";
}

// With Qt's default AutoText this string would be taken for rich text and appear as a bold x
// followed by ".wav".
TEST(RealMessageBox, ATextThatLooksLikeMarkupIsShownAsItIs) {
    const std::unique_ptr<Platform> platform = Platform::real({});
    const SeenBox seen =
        showAndAnswer(*platform->messageBoxes, "<b>x</b>.wav", MsgIcon::Critical, "Quorvane");
    EXPECT_EQ(seen.text, "<b>x</b>.wav");
    // The text alone proves nothing, since text() gives back the string as set in either format;
    // the format decides how it is drawn.
    EXPECT_EQ(seen.format, Qt::PlainText);
}

}  // namespace
}  // namespace quorvane
