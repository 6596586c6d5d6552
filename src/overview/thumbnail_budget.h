#pragma once
// Decoded thumbnails kept in memory within a fixed number of bytes: when a new one would pass
// the budget, the one used longest ago goes first. A thumbnail is used when it is stored or
// found. Keys are the file's path with the side it was decoded for.

#include <QHash>
#include <QImage>
#include <QString>
#include <list>

namespace quorvane {

class ThumbnailBudget {
public:
    explicit ThumbnailBudget(qint64 budgetBytes) : budget_(budgetBytes) {}

    // The thumbnail of path at side, or null; a find makes it the newest.
    const QImage* find(const QString& path, int side);
    // Keeps image (null images too: a file that cannot be shown costs nothing to ask again).
    void store(const QString& path, int side, QImage image);
    void clear();

    qint64 usedBytes() const { return used_; }
    qsizetype count() const { return entries_.size(); }

private:
    struct Entry {
        QString key;
        QImage image;
    };
    static QString keyFor(const QString& path, int side);
    void drop(std::list<Entry>::iterator entry);

    qint64 budget_;
    qint64 used_ = 0;
    std::list<Entry> entries_;  // the newest first
    QHash<QString, std::list<Entry>::iterator> byKey_;
};

}  // namespace quorvane
