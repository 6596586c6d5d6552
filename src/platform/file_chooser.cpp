#include "platform/file_chooser.h"

#include <QFileDialog>
#include <QSettings>

namespace quorvane {

// QFileDialog (Qt 6.4) reads its last folder, history and side bar from
// QSettings(UserScope, "QtProject"), $XDG_CONFIG_HOME/QtProject.conf, when it is built, and
// writes them back when it is destroyed; nothing in the dialog turns that off. The program keeps
// no settings, so the settings files of both file formats and both scopes are placed under
// /dev/null, which is no folder: none can be read there and none created, so Qt reads nothing
// and its writes fail without a word. While the program runs, Qt still remembers the last folder in
// memory.
QtFileChooser::QtFileChooser() {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

ChooserResult QtFileChooser::choose(const ChooserRequest& request) {
    QFileDialog dialog;
    // Options are set before the other properties, which Qt expects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The descriptions already name their masks. Qt matches masks in any case.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
    }
    if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
    // Picks from the list set just before, so the order matters.
    if (!request.selectedFilter.isEmpty()) dialog.selectNameFilter(request.selectedFilter);
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
    // Follows setDirectory, because a bare name is looked up in the dialog's current directory.
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    dialog.setDefaultSuffix(request.defaultSuffix);

    ChooserResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    // After a cancel the list stays empty.
    if (result.accepted) result.files = dialog.selectedFiles();
    return result;
}

}  // namespace quorvane
