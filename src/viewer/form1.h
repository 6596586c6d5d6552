#pragma once
// The main window: one picture fitted into a 5055 x 3495 twip box, the current picture path in
// Tag, and the buttons that lead to the other windows.

#include <QAction>
#include <QMenuBar>
#include <QPushButton>

#include "dialogs/common_dialog.h"
#include "platform/app_context.h"
#include "platform/controls.h"
#include "viewer/browse/picture_window.h"
#include "viewer/view/picture_notice.h"
#include "viewer/view/status_overlay.h"

namespace quorvane {

class Form1 : public Window, public browsing::PictureWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form1";
    static constexpr double kBoxWidth = 5055;
    static constexpr double kBoxHeight = 3495;
    // The media filter of "Andere Medien öffnen"; the media player sets it on CommonDialog1 too.
    static inline const QString kMediaFilter = QStringLiteral("Medien/alle Dateien *.*|*.*");

    explicit Form1(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;
    void Command1_Click();  // "Öffnen"
    void Command3_Click();  // "Vollbild"
    void Command4_Click();  // "Dia-Show"
    void Command2_Click();  // "Andere Medien öffnen"
    void info_Click();      // "&Info"
    // R and Shift+R: the shown picture turned a quarter clockwise (+1) or counter-clockwise (-1),
    // for viewing only, and fitted again at its turned size. A new picture starts upright.
    void turnPicture(int quarters);

    // Browsing: shows path as "Öffnen" shows a chosen file (Tag, caption, fitted picture).
    void browseTo(const QString& path) override;
    void showNoPicture(const QString& path, const QString& notice) override;
    void showPosition(FolderPosition position) override;
    ImageControl& shownImage() override { return *Image1; }
    QSizeF pictureBox() const override { return {kBoxWidth, kBoxHeight}; }
    bool onScreen() const override { return isVisible(); }

    QString Replace(const QString& Text, const QString& sOld, const QString& sNew, qint32 Start = 1,
                    qint32 Count = 2147483647, qint32 Compare = 0);

    QMenuBar* menuBar;
    QAction* info;
    QWidget* client;  // the inner area below the menu bar; controls are placed in it
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command2;
    ImageControl* Image1;
    PictureBox* Picture1;
    CommonDialog CommonDialog1;
    // Over Image1, in no layout: why no picture shows, and the position after a step.
    PictureNotice* notice;
    StatusOverlay* status;

private:
    AppContext& ctx_;
};

}  // namespace quorvane
