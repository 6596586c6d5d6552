// Files dropped from a file manager: only drags of local files are taken, and a drop hands
// them over in their order; a folder or a URL that is no local file refuses the whole drag.
#include "platform/file_drops.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace quorvane {
namespace {

TEST(FileDrops, TakesOnlyLocalFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.jpg", "a b.png"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QUrl b = QUrl::fromLocalFile(dir.filePath("b.jpg"));
    const QUrl ab = QUrl::fromLocalFile(dir.filePath("a b.png"));
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QStringList expected;
    } cases[] = {
        {"files in their order", {b, ab}, {dir.filePath("b.jpg"), dir.filePath("a b.png")}},
        {"a folder", {b, QUrl::fromLocalFile(dir.path())}, {}},
        {"a web address", {QUrl("https://example.org/c.jpg"), b}, {}},
        {"a missing file", {QUrl::fromLocalFile(dir.filePath("fehlt.jpg"))}, {}},
        {"no URLs", {}, {}},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        data.setText("text");
        EXPECT_EQ(droppedFiles(data), c.expected) << c.what;

        QWidget target;
        QStringList dropped;
        new FileDropTarget(target, [&](const QStringList& files) { dropped = files; });
        QDragEnterEvent enter({5, 5}, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        EXPECT_EQ(enter.isAccepted(), !c.expected.isEmpty()) << c.what;
        QDropEvent drop({5, 5}, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        EXPECT_EQ(dropped, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quorvane
