#pragma once
// Next, previous, first and last picture in the folder of a shown picture. The folder is read in
// the background as soon as a picture is shown, so showing it never waits; a step waits for the
// reading if it is still under way. A folder changed since it was read (its modification time
// moved, or it changed too recently to tell) is read again at the next step, so a removed file is
// skipped and a new one takes its place in the order. Steps stop at the ends: no wrap-around.

#include <QHash>
#include <QString>
#include <ctime>
#include <future>
#include <optional>

#include "viewer/browse/folder_listing.h"

namespace quorvane {

enum class FolderStep { Next, Previous, First, Last };

// Where a picture is in its folder: index counts from 1.
struct FolderPosition {
    qsizetype index = 0;
    qsizetype count = 0;
    bool operator==(const FolderPosition&) const = default;
};

class FolderNavigator {
public:
    // masks: the loader's file name masks, as picture_loader::fileMasks() gives them.
    explicit FolderNavigator(const QStringList& masks);

    // Starts reading the folder of path in the background unless it is read or being read.
    void prepare(const QString& path);

    // The picture a step from `from` goes to, with the folder read afresh if it changed; `from`
    // keeps its place in the order even when it is no picture itself. Empty at the ends, for an
    // empty path or an unreadable folder.
    QString step(const QString& from, FolderStep step);

    // The same from the folder as last read, without waiting or reading it again: empty while it
    // is being read. For decoding neighbours ahead.
    QString peek(const QString& from, FolderStep step) const;

    // Where path is in its folder as last read, without waiting: none while the folder is being
    // read, for another folder, or for a file not listed in it.
    std::optional<FolderPosition> position(const QString& path) const;

    // Whether path's folder has been read (a step or a peek from it needs no waiting).
    bool isRead(const QString& path) const;

    // Steps and positions in folder follow `names`, its pictures in an order of their own,
    // instead of the natural order; pictures not among them follow after them in natural order.
    // An empty list gives the natural order back.
    void setOrder(const QString& folder, const QStringList& names);

private:
    struct Read {
        folder_listing::Listing listing;
        timespec modified{};  // the folder's modification time before it was read
        bool racy = true;     // changed too shortly before it was read to trust the time
    };
    static Read readFolder(const QString& folder, const folder_listing::NameFilter& filter);
    QString stepIn(const Read& read, const QString& from, FolderStep step) const;
    // The listing's names in the order set for its folder; null when none is set or `name` is
    // not listed. at: where name is in them.
    const QStringList* ordered(const Read& read, const QString& name, qsizetype& at) const;
    bool changedSince(const Read& read) const;

    folder_listing::NameFilter filter_;
    NaturalOrder order_;
    QString folder_;
    std::shared_future<Read> read_;
    QString orderFolder_;
    QStringList orderNames_;
    // ordered() of the listing last asked about, by the identity of its names.
    mutable const QString* orderedFor_ = nullptr;
    mutable QStringList ordered_;
    mutable QHash<QString, qsizetype> orderedAt_;
};

}  // namespace quorvane
