#include "dialogs/common_dialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/errors.h"

namespace quorvane {

QStringList CommonDialog::nameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& mask : parts[i + 1].split(';', Qt::SkipEmptyParts))
            if (!mask.trimmed().isEmpty()) masks << mask.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(parts[i], masks.join(' '));
    }
    return filters;
}

QString CommonDialog::resultText(const QStringList& files) {
    if (files.size() == 1) return QDir::toNativeSeparators(files.first());
    QString folder = QFileInfo(files.first()).absolutePath();
    QString text = folder;
    for (const QString& file : files) text += QChar(0) + QFileInfo(file).fileName();
    return text;
}

void CommonDialog::show(bool save) {
    if (!choose(save) && CancelError) raise(err::kDialogCancelled, "Cancel was selected.");
}

bool CommonDialog::choose(bool save) {
    ChooserRequest request;
    request.save = save;
    request.multiple = (Flags & kAllowMultiSelect) != 0;
    request.confirmOverwrite = (Flags & kOverwritePrompt) != 0;
    request.nameFilters = nameFilters(Filter);
    request.defaultSuffix = DefaultExt;
    // A previous multiple selection offers its folder; a path offers its folder and name.
    QString offered = FileName.section(QChar(0), 0, 0);
    if (!offered.isEmpty()) {
        QFileInfo info(offered);
        if (FileName.contains(QChar(0)) || info.isDir()) {
            request.directory = offered;
        } else {
            if (info.isAbsolute()) request.directory = info.absolutePath();
            request.fileName = info.fileName();
        }
    }

    ChooserResult result = chooser_.choose(request);
    if (!result.accepted || result.files.isEmpty()) return false;
    // The chooser has added DefaultExt to typed names without extension; files picked from its
    // list come back as they are named.
    QString text = resultText(result.files);
    // The buffer holds the text, its NUL and, for several files, a second closing NUL.
    const int needed = text.size() + (result.files.size() > 1 ? 2 : 1);
    if (needed > kMaxFileSize) raise(err::kDialogBufferTooSmall, "Buffer too small.");
    FileName = text;
    return true;
}

}  // namespace quorvane
