/*
 * Lists one folder's pictures, sorts them and keeps the grid in step with the disk. readFolder()
 * works on the global thread pool and posts back to the window's thread twice: names to listed(),
 * then times and sizes to factsRead(). Both can lead to arrange(), which sorts, fills the grid and
 * passes the order on to browsing. natural_ and facts_ are paired by index, and the number in
 * reads_ tells results of the newest read from late ones. Dates taken cost more, so arrange()
 * starts a separate pass for them when the order needs them.
 */
#include "overview/overview.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "pictures/metadata/picture_facts.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "viewer/browse/browsing.h"
#include "viewer/browse/folder_listing.h"

namespace quorvane {

namespace {

constexpr int kChangeSettleMs = 150;  // a burst of changes to the folder is read once

// The order chosen last: it holds until the program ends, for the overview and for browsing.
struct ChosenOrder {
    sort_order::Order order;
};

// One stat() a name, its result at the name's index. taken stays -1 here, as only readTaken()
// fills it.
std::vector<sort_order::Facts> readFacts(const QString& folder, const QStringList& names) {
    std::vector<sort_order::Facts> facts(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        struct stat info {};
        const QByteArray path = file_names::toLocalBytes(folder + QLatin1Char('/') + names[i]);
        // A file that has gone since the listing keeps -1 in its fields, so the indexes still
        // match the names.
        if (stat(path.constData(), &info) != 0) continue;
        facts[i].modified = info.st_mtim.tv_sec;
        facts[i].size = info.st_size;
    }
    return facts;
}

}  // namespace

Overview::Overview(AppContext& ctx) : Window(ctx.windows, QString::fromLatin1(kName)), ctx_(ctx) {
    grid = new ThumbnailGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Bilder"));
    order = new QLabel(this);
    order->setObjectName(QStringLiteral("order"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(grid, 1);
    layout->addWidget(order);
    order->setIndent(8);
    resize(960, 680);
    connect(grid, &ThumbnailGrid::chosen, this,
            [this](const QString& path) { guarded([&] { choose(path); })(); });
    connect(grid, &ThumbnailGrid::closeAsked, this,
            guarded([this] { ctx_.windows.Unload(QString::fromLatin1(kName)); }));
    connect(grid, &ThumbnailGrid::sortAsked, this,
            [this](bool reverse) { guarded([&] { sortBy(reverse); })(); });
    // Each start() begins the wait anew: changes at 0, 100 and 200 ms lead to one read, at 350 ms.
    changed_.setSingleShot(true);
    changed_.setInterval(kChangeSettleMs);
    connect(&changed_, &QTimer::timeout, this, [this] { readFolder(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed_.start(); });
}

void Overview::Form_Load() {
    const QString shown = ctx_.windows.Load(QStringLiteral("Form1")).Tag;
    const QFileInfo info(shown);
    // With an empty Tag the folder stays empty, and the return below leaves nothing watched or
    // read.
    folder_ = shown.isEmpty() ? QString() : info.absolutePath();
    shownName_ = info.fileName();
    setCaption(QStringLiteral("Übersicht – ") + QFileInfo(folder_).fileName());
    order->setText(sort_order::label(ctx_.windowLevel<ChosenOrder>().order));
    grid->setFocus();
    if (folder_.isEmpty()) return;
    // Watched before it is read, so that a change during the first read leads to another one.
    watcher_.addPath(folder_);
    readFolder();
}

void Overview::readFolder() {
    // Off the window's thread: names first, for the first screen at once, then what the other
    // orders sort by.
    const int read = ++reads_;
    // Holds readTaken() back until factsRead(), so that dates are not read for a list about to be
    // replaced.
    factsComplete_ = false;
    // The window may be closed while the pool works. The pool's thread uses only copies, and self
    // is tested in the posted calls, on the window's own thread.
    QPointer<Overview> self(this);
    const QString folder = folder_;
    QThreadPool::globalInstance()->start([self, read, folder] {
        const folder_listing::NameFilter filter(picture_loader::fileMasks());
        const QStringList names = folder_listing::list(folder, filter).names;
        // Posted to qApp, which outlives the window. The calls run in the order posted, so
        // listed() comes before factsRead() of the same read.
        QMetaObject::invokeMethod(qApp, [self, read, names] {
            if (self && self->reads_ == read) self->listed(names);
        });
        const std::vector<sort_order::Facts> facts = readFacts(folder, names);
        QMetaObject::invokeMethod(qApp, [self, read, names, facts] {
            if (self && self->reads_ == read) self->factsRead(names, facts);
        });
    });
}

void Overview::listed(const QStringList& names) {
    // Stays true while the folder has shown no pictures, so the first one to appear in an empty
    // folder is selected too.
    const bool first = natural_.isEmpty() && grid->names().isEmpty();
    natural_ = names;
    // Until the facts come, a new listing keeps the order shown, with new names at the end.
    if (ctx_.windowLevel<ChosenOrder>().order.key == sort_order::Key::Name || first) {
        // The old facts belong to the old list's indexes, so they are blanked rather than kept.
        facts_.assign(names.size(), {});
        arrange();
    }
    // Must follow arrange(), since select() looks the name up in the grid. If the shown picture is
    // gone, the first listed name is taken.
    if (first && !grid->select(shownName_) && !names.isEmpty()) grid->select(names.first());
}

void Overview::factsRead(const QStringList& names, const std::vector<sort_order::Facts>& facts) {
    natural_ = names;
    facts_ = facts;
    factsComplete_ = true;
    // The new facts hold no dates taken, so arrange() has to be free to ask for them again.
    takenAsked_ = false;
    arrange();
}

void Overview::readTaken() {
    // The dates photos were taken, read in the workers, only once that order is asked for.
    takenAsked_ = true;
    const int read = reads_;
    QPointer<Overview> self(this);
    const QString folder = folder_;
    const QStringList names = natural_;
    std::vector<sort_order::Facts> facts = facts_;
    QThreadPool::globalInstance()->start([self, read, folder, names, facts]() mutable {
        for (qsizetype i = 0; i < names.size(); ++i) {
            try {
                const pictures::PictureFacts read =
                    worker_pool::facts(folder + QLatin1Char('/') + names[i]);
                // Without a date, or when the file cannot be read, taken stays -1 and arranged()
                // uses the modification time.
                facts[i].taken = pictures::takenSeconds(read.dateTaken).value_or(-1);
            } catch (const VbError&) {
            }
        }
        QMetaObject::invokeMethod(qApp, [self, read, names, facts] {
            // The same number means the folder has not been read again since. A change of order
            // does no harm, as arrange() takes the order chosen by then.
            if (self && self->reads_ == read) {
                self->natural_ = names;
                self->facts_ = facts;
                self->arrange();
            }
        });
    });
}

void Overview::arrange() {
    const sort_order::Order chosen = ctx_.windowLevel<ChosenOrder>().order;
    if (chosen.key == sort_order::Key::Taken && !takenAsked_ && factsComplete_) readTaken();
    order->setText(sort_order::label(chosen));
    QStringList shown;
    // arranged() gives indexes into facts_ that are used on natural_, so the sizes must agree:
    // with 5 names and 3 facts, all 5 start blank.
    if (facts_.size() != size_t(natural_.size())) facts_.assign(natural_.size(), {});
    shown.reserve(natural_.size());
    for (const int at : sort_order::arranged(facts_, chosen)) shown << natural_[at];
    grid->setNames(folder_, shown);
    browsing::followOrder(ctx_, folder_, chosen == sort_order::Order{} ? QStringList() : shown);
}

void Overview::sortBy(bool reverse) {
    // A reference into the state held for all windows, so the choice outlasts this one. The key
    // and the direction change apart: S on Name descending gives Taken descending.
    sort_order::Order& chosen = ctx_.windowLevel<ChosenOrder>().order;
    if (reverse)
        chosen.descending = !chosen.descending;
    else
        chosen.key = sort_order::next(chosen.key);
    arrange();
}

void Overview::choose(const QString& path) {
    ctx_.windows.Unload(QString::fromLatin1(kName));
    browsing::show(ctx_, path);
}

}  // namespace quorvane
