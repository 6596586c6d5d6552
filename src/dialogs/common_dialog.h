#pragma once
// The file dialog control a window places: its settings persist from one use to the next while
// the window is loaded, and a caller changes only what it sets. It talks to the platform's
// FileChooser, so tests can script the person in front of the dialog.

#include <QString>
#include <QStringList>

#include "platform/platform.h"

namespace quorvane {

class CommonDialog {
public:
    static constexpr qint32 kAllowMultiSelect = 0x200;
    static constexpr qint32 kOverwritePrompt = 0x2;
    static constexpr qint32 kExplorer = 0x80000;
    static constexpr int kMaxFileSize = 260;  // file-name buffer, in characters

    explicit CommonDialog(FileChooser& chooser) : chooser_(chooser) {}

    QString Filter;
    QString FileName;
    QString DefaultExt;
    bool CancelError = false;
    qint32 Flags = 0;

    // Modal; after OK FileName holds the choice. Cancel raises 32755 when CancelError is on,
    // else returns with FileName unchanged. A choice longer than the buffer raises 20476.
    void ShowOpen() { show(false); }
    void ShowSave() { show(true); }
    // ShowOpen for a caller to whom Cancel means that nothing happens: false after Cancel,
    // whatever CancelError says, with FileName and every setting left as they were.
    bool ShowOpenUnlessCancelled() { return choose(false); }

    // "desc|mask;mask|desc|mask" as the chooser's name filters "desc (mask mask)". The chooser
    // matches masks in any case: a camera's DSC0001.JPG shows under *.jpg.
    static QStringList nameFilters(const QString& filter);
    // The result text for the chosen files: a plain path, or the folder and the names
    // separated by NUL characters for several files.
    static QString resultText(const QStringList& files);

private:
    void show(bool save);
    bool choose(bool save);  // false after Cancel, else as show()
    FileChooser& chooser_;
};

}  // namespace quorvane
