#pragma once
// What browsing asks of a window that shows one picture: the main window and the full view
// implement it, and browsing finds them by name in the window registry. The current picture path
// stays the main window's Tag.

#include <QSizeF>
#include <QString>

#include "platform/controls.h"
#include "viewer/browse/folder_navigator.h"

namespace quorvane::browsing {

class PictureWindow {
public:
    virtual ~PictureWindow() = default;

    // Shows path as the window shows a file chosen for it, caption included. Throws VbError
    // when it cannot be shown.
    virtual void browseTo(const QString& path) = 0;
    // A step onto path that cannot be shown: path named as browseTo names it, no picture, and
    // notice in the picture's place until a picture shows.
    virtual void showNoPicture(const QString& path, const QString& notice) = 0;
    // After a step: shows briefly where the shown picture is in its folder.
    virtual void showPosition(FolderPosition position) = 0;
    // The control that shows the picture: its device pixel ratio and what a screen can show
    // of it size what is decoded ahead. The reference lives as long as the window.
    virtual ImageControl& shownImage() = 0;
    // The box the picture is fitted into now, in twips.
    virtual QSizeF pictureBox() const = 0;
    // Whether the window is on screen.
    virtual bool onScreen() const = 0;

protected:
    PictureWindow() = default;
    PictureWindow(const PictureWindow&) = default;
    PictureWindow& operator=(const PictureWindow&) = default;
};

}  // namespace quorvane::browsing
