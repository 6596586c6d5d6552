/*
 * Turns drags over a widget into a list of file paths. An event filter on the widget answers each
 * drag step with the same check that the drop uses, so the cursor foretells the result.
 */
#include "platform/file_drops.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QUrl>

#include "platform/errors.h"

namespace quorvane {

QStringList droppedFiles(const QMimeData& data) {
    if (!data.hasUrls()) return {};
    QStringList files;
    for (const QUrl& url : data.urls()) {
        // One unsuitable entry refuses the whole drag: two files and a web link give an empty
        // list.
        if (!url.isLocalFile()) return {};
        const QFileInfo info(url.toLocalFile());
        // Also false for a path that no longer exists.
        if (!info.isFile()) return {};
        files << info.absoluteFilePath();
    }
    return files;
}

FileDropTarget::FileDropTarget(QWidget& target, std::function<void(const QStringList&)> onDrop)
    : QObject(&target), onDrop_(std::move(onDrop)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag enter and move events derive from QDropEvent, so one cast serves both.
            auto* drag = static_cast<QDropEvent*>(event);
            if (!droppedFiles(*drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = droppedFiles(*drop->mimeData());
            if (files.isEmpty()) {
                drop->ignore();
                return true;
            }
            // Reports a copy even if a move was proposed, so the source has no cause to delete its
            // files.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            try {
                onDrop_(files);
            } catch (const VbError& error) {
                reportUnhandled(error);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace quorvane
