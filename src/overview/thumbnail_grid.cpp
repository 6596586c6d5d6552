/*
 * Shows the pictures as icons and fetches their thumbnails as they are needed. Painting takes
 * images from budget_ and leaves a square empty until its image has come. Scrolling, resizing, new
 * names and a new size call askSoon(), which gathers such calls into one ask(). That hands the
 * loader the wanted rows that budget_ lacks, and arrived() stores each result and repaints its
 * item. Keys, wheel and double-clicks move the selection, change the size or go out as signals.
 */
#include "overview/thumbnail_grid.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include "overview/grid_layout.h"
#include "overview/visible_first.h"

namespace quorvane {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kWheelNotch = 120;
}  // namespace

// The names in the order shown, each item's text its name.
class ThumbnailGrid::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(const QString& folder, const QStringList& names) {
        // A reset makes the view forget its current item and selection, so
        // ThumbnailGrid::setNames() saves the name beforehand.
        beginResetModel();
        folder_ = folder;
        names_ = names;
        rows_.clear();
        rows_.reserve(names.size());
        for (int row = 0; row < names.size(); ++row) rows_.insert(names[row], row);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // A list's items have no children, so there are no rows under a valid parent.
        return parent.isValid() ? 0 : int(names_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= names_.size()) return {};
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return names_[index.row()];
            case kPathRole:
                return path(index.row());
            default:
                return {};
        }
    }
    QString path(int row) const {
        // The root folder already ends in a slash. These paths are also the keys in budget_, so
        // one file must not get two spellings.
        return folder_.endsWith(QLatin1Char('/')) ? folder_ + names_[row]
                                                  : folder_ + QLatin1Char('/') + names_[row];
    }
    int rowOf(const QString& name) const { return rows_.value(name, -1); }
    const QStringList& names() const { return names_; }
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    QStringList names_;
    QHash<QString, int> rows_;
};

// A thumbnail centred in its square, or a plain mark when the file cannot be shown, and the
// name under it.
class ThumbnailGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(ThumbnailGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return grid_layout::cellSize(grid_.side_, grid_.fontMetrics().height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int side = grid_.side_;
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected) painter->fillRect(cell.adjusted(2, 2, -2, -2), option.palette.highlight());
        // With a text height of 0 this is the part of the cell above the name, in which the square
        // is centred.
        const QSize full = grid_layout::cellSize(side, 0);
        const QRect square(cell.left() + (cell.width() - side) / 2,
                           cell.top() + (full.height() - side) / 2, side, side);
        const QString path = index.data(kPathRole).toString();
        // A find counts as use, so thumbnails being painted are the last to be dropped. No entry
        // means not come yet, while a null image means the file cannot be shown.
        if (const QImage* image = grid_.budget_.find(path, side)) {
            if (image->isNull()) {
                paintBroken(*painter, square, option.palette);
            } else {
                // Measured in the window's units, not pixels: at a ratio of 2 an image of 320 x
                // 240 covers 160 x 120, and in a square of 160 it starts 0 across and 20 down.
                const QSizeF shown = image->deviceIndependentSize();
                const QPointF at(square.left() + (side - shown.width()) / 2,
                                 square.top() + (side - shown.height()) / 2);
                painter->drawImage(at, *image);
            }
        }
        // The name's line starts 4 above the end of the picture part and is 8 narrower than the
        // cell; a longer name loses its middle.
        const QRect line(cell.left() + 4, cell.top() + full.height() - 4, cell.width() - 8,
                         cell.bottom() - (cell.top() + full.height() - 4));
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString name = index.data(Qt::DisplayRole).toString();
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                          option.fontMetrics.elidedText(name, Qt::ElideMiddle, line.width()));
        painter->restore();
    }

private:
    // A grey frame crossed out: a picture that cannot be shown.
    static void paintBroken(QPainter& painter, QRect square, const QPalette& palette) {
        // A quarter is left free on each side: in a square of 160 the mark is 80 wide.
        const int inset = square.width() / 4;
        const QRect mark = square.adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(palette.color(QPalette::Mid), 3));
        painter.drawRect(mark);
        painter.drawLine(mark.topLeft(), mark.bottomRight());
        painter.drawLine(mark.topRight(), mark.bottomLeft());
    }

    ThumbnailGrid& grid_;
};

ThumbnailGrid::ThumbnailGrid(QWidget* parent)
    : QListView(parent),
      model_(new Model(this)),
      loader_(std::make_unique<ThumbnailLoader>()),
      side_(grid_layout::kStartSide) {
    setModel(model_);
    setItemDelegate(new Delegate(*this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // With one size for all, the view need not ask for each item's. Batched layout places 2000
    // items at a time and lets events through in between, so a large folder does not block the
    // window.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    updateGrid();
    // The loader emits ready() on the thread it lives in, this one, so budget_ needs no lock.
    connect(loader_.get(), &ThumbnailLoader::ready, this, &ThumbnailGrid::arrived);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Kept for ask(), which passes the direction on when it chooses rows. An unchanged value
        // leaves the direction as it was.
        if (value != lastScroll_) downwards_ = value > lastScroll_;
        lastScroll_ = value;
        askSoon();
    });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit chosen(index.data(kPathRole).toString());
    });
}

// Destroying loader_ joins its threads, so this waits for any decoding under way.
ThumbnailGrid::~ThumbnailGrid() = default;

void ThumbnailGrid::setNames(const QString& folder, const QStringList& names) {
    const QModelIndex current = currentIndex();
    // Kept as a name, since its row may differ in the new order. If the name is gone, nothing is
    // selected afterwards.
    const QString selected = current.isValid() ? current.data().toString() : QString();
    model_->setNames(folder, names);
    if (!selected.isEmpty()) select(selected);
    askSoon();
}

const QStringList& ThumbnailGrid::names() const { return model_->names(); }

QString ThumbnailGrid::folder() const { return model_->folder(); }

QString ThumbnailGrid::selectedPath() const {
    const QModelIndex current = currentIndex();
    // An item can be current without being selected; Enter must then choose nothing.
    return current.isValid() && selectionModel()->isSelected(current)
               ? current.data(kPathRole).toString()
               : QString();
}

bool ThumbnailGrid::select(const QString& name) {
    const int row = model_->rowOf(name);
    if (row < 0) return false;
    const QModelIndex index = model_->index(row);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

bool ThumbnailGrid::hasThumbnail(int row) {
    // Not const, because find() moves the entry to the newest place.
    return row >= 0 && row < model_->rowCount({}) && budget_.find(model_->path(row), side_);
}

void ThumbnailGrid::setSide(int side) {
    side = grid_layout::steppedSide(side, 0);
    // Nothing to lay out or fetch again. After a real change the thumbnails of the old side stay
    // in budget_ under their own keys, so stepping back may find them there.
    if (side == side_) return;
    side_ = side;
    updateGrid();
    if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void ThumbnailGrid::updateGrid() {
    // ask() computes rows from this grid size, so it has to be set before the request runs.
    setGridSize(grid_layout::cellSize(side_, fontMetrics().height()));
    askSoon();
}

void ThumbnailGrid::keyPressEvent(QKeyEvent* event) {
    // Within the input interval after a typed letter, G and S continue the search: "b" and then
    // "g" looks for "bg". typed_ is cleared only by the next search, so the time has to be tested
    // as well.
    const bool typing = !typed_.isEmpty() && QDateTime::currentMSecsSinceEpoch() - typedAt_ <
                                                 QApplication::keyboardInputInterval();
    // Shift is taken out so that Shift+S still counts as S; with Ctrl or Alt the key goes on to
    // the view.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
        case Qt::Key_Escape:
            return emit closeAsked();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (const QString path = selectedPath(); !path.isEmpty()) emit chosen(path);
            return;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            return movePage(event->key() == Qt::Key_PageDown ? 1 : -1);
        case Qt::Key_Plus:
            return setSide(grid_layout::steppedSide(side_, 1));
        case Qt::Key_Minus:
            return setSide(grid_layout::steppedSide(side_, -1));
        case Qt::Key_G:
            if (modifiers == Qt::NoModifier && !typing) return emit closeAsked();
            break;
        case Qt::Key_S:
            if (modifiers == Qt::NoModifier && !typing)
                return emit sortAsked(event->modifiers() & Qt::ShiftModifier);
            break;
        default:
            break;
    }
    QListView::keyPressEvent(event);
}

void ThumbnailGrid::movePage(int pages) {
    // By the whole rows on screen, in the same column; at least one row.
    const int count = model_->rowCount({});
    if (count == 0) return;
    const QSize cell = gridSize();
    const int columns = grid_layout::columns(viewport()->width(), cell.width());
    // At least 1 for both, so that a window lower than one cell still moves by a row and a cell
    // height of 0 does not divide.
    const int rows = std::max(1, viewport()->height() / std::max(1, cell.height()));
    const int from = currentIndex().isValid() ? currentIndex().row() : 0;
    int to = from + pages * rows * columns;
    // Above the top, the first row in the same column: from item 6 in 4 columns, a page of 3 rows
    // up gives -6, so item 2.
    if (to < 0) to = from % columns;
    // Past the end, as many whole rows down as there are: with 30 items in 4 columns, from 20 a
    // page of 3 rows gives 32, so 20 + 9 / 4 * 4 = 28. Without a further row in that column the
    // selection stays.
    if (to >= count) to = from + (count - 1 - from) / columns * columns;
    setCurrentIndex(model_->index(to));
    scrollTo(model_->index(to));
}

void ThumbnailGrid::keyboardSearch(const QString& search) {
    // The typed letters so far, from the first name on: the first name that starts with them.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A pause starts a new word; otherwise the letters add up, "a" and then "b" to "ab". When no
    // name matches, the selection stays where it was.
    if (now - typedAt_ >= QApplication::keyboardInputInterval()) typed_.clear();
    typed_ += search;
    typedAt_ = now;
    const QStringList& all = model_->names();
    for (int row = 0; row < all.size(); ++row) {
        if (all[row].startsWith(typed_, Qt::CaseInsensitive)) {
            setCurrentIndex(model_->index(row));
            scrollTo(model_->index(row));
            return;
        }
    }
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QListView::wheelEvent(event);
    // Whole notches only: a delta of 240 is two steps, and one below 120 gives none.
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (notches != 0) setSide(grid_layout::steppedSide(side_, notches));
    event->accept();
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    askSoon();
}

void ThumbnailGrid::askSoon() {
    // A timer of 0 runs once control is back in the event loop, so several calls from one event,
    // such as new names and the scroll they cause, end in a single ask().
    if (asking_) return;
    asking_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before ask(), so that a request made from then on starts a timer of its own.
        asking_ = false;
        ask();
    });
}

void ThumbnailGrid::ask() {
    const QSize cell = gridSize();
    visible_first::View view;
    view.count = model_->rowCount({});
    view.columns = grid_layout::columns(viewport()->width(), cell.width());
    const int top = verticalScrollBar()->value();
    // Whole rows, partly visible ones included: scrolled to 450 with cells 200 high, a viewport of
    // 600 and 4 columns, the items are 8 to 23. The last may lie beyond the end of the list, so
    // count goes along.
    view.firstVisible = top / cell.height() * view.columns;
    view.lastVisible = ((top + viewport()->height() - 1) / cell.height() + 1) * view.columns - 1;
    view.downwards = downwards_;
    std::vector<ThumbnailLoader::Job> jobs;
    const qreal ratio = devicePixelRatioF();
    for (const int row : visible_first::wanted(view)) {
        const QString path = model_->path(row);
        // Null images are found too, so a broken file is not asked for again while its entry is
        // kept.
        if (!budget_.find(path, side_)) jobs.push_back({path, side_, ratio});
    }
    // Passed on even when empty, because want() replaces the queue and so drops jobs for rows no
    // longer wanted.
    loader_->want(std::move(jobs));
}

void ThumbnailGrid::arrived(const QString& path, int side, const QImage& image) {
    // Stored before the side is compared: a thumbnail of a size just left is kept for later but
    // needs no repaint.
    budget_.store(path, side, image);
    if (side != side_) return;
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    // Looked up by name, as the order may have changed since the job was queued.
    const int row = model_->rowOf(path.mid(slash + 1));
    if (row >= 0) update(model_->index(row));
}

}  // namespace quorvane
