#pragma once
// Files dropped from a file manager: a drag is taken only when every URL it carries is a local
// file that is no folder; anything else is refused (the cursor shows it), and nothing changes.

#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace quorvane {

// The local files a drag carries, as absolute paths in their order; empty when it carries no
// URLs, or any URL that is not a local file, or a folder.
QStringList droppedFiles(const QMimeData& data);

// Takes drops of files onto target (owned by it) and hands them to onDrop.
class FileDropTarget : public QObject {
public:
    FileDropTarget(QWidget& target, std::function<void(const QStringList&)> onDrop);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> onDrop_;
};

}  // namespace quorvane
