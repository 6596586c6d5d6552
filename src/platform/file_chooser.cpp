/*
 * Translates a chooser request into a modal Qt file dialog and returns the paths picked. Empty
 * request fields leave Qt's defaults in place, except the suffix, which is passed on as it is.
 */
#include "platform/file_chooser.h"

#include <QFileDialog>

namespace quorvane {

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
