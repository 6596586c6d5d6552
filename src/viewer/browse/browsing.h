#pragma once
// Stepping through the folder of the shown picture, in the main window and the full view.
// Keys: Right and Page Down next, Left and Page Up previous, Home and End first and last; in the
// full view Space and Backspace too (in the main window Space keeps pressing the focused button).
// The wheel over the main window's picture steps once per notch of 120 eighths of a degree.
// A step shows the file as "Öffnen" does: Tag, caption and picture of the main window, and the full
// view too while it is shown. A file that cannot be shown beeps and leaves no picture, with a text
// in its place that says why (it cannot be shown, or Esc abandoned its decode). After a step the
// window on screen shows briefly where the picture is in its folder.
// Steps coalesce: while a picture decodes, further steps only move the target, and the newest
// target shows once the decode is done. The neighbours of a shown picture decode ahead.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "platform/app_context.h"
#include "viewer/browse/folder_navigator.h"

namespace quorvane {

namespace browsing {

// The step a key gives in the main window (fullView false) or the full view; none for others.
std::optional<FolderStep> stepForKey(int key, bool fullView);

// Gives window the browsing keys, and picture (when not null) the wheel. In the full view the
// keys do nothing while the slideshow runs. Ctrl+C copies the shown picture in both, and the main
// window opens files dropped onto it.
void attach(AppContext& ctx, QWidget& window, QWidget* picture, bool fullView);

// A step from the main window's current path (or, with none, the picture it shows), or from the
// target still waiting to show. Nothing happens with no picture, or at the ends.
void step(AppContext& ctx, FolderStep step);

// Shows path as a step does.
void show(AppContext& ctx, const QString& path);

// Where path is in its folder as last read; none while it is read or for a file not in it.
std::optional<FolderPosition> position(AppContext& ctx, const QString& path);

// Steps in folder follow names (its pictures in an order of their own) from now on, until the
// program ends; an empty list gives the natural order back.
void followOrder(AppContext& ctx, const QString& folder, const QStringList& names);

// Ctrl+C: the shown picture and its file onto the clipboard; nothing with no picture.
void copy(AppContext& ctx);

// The wheel turned by angleDelta (eighths of a degree, as QWheelEvent gives them).
void wheel(AppContext& ctx, QPoint angleDelta);

}  // namespace browsing
}  // namespace quorvane
