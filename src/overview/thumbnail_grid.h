#pragma once
// The overview's grid: one item a picture, its thumbnail above its name (elided in the middle
// when long), in the order set. An accessible list whose items are named by the files' names.
// Arrows, Home, End, Page Up and Page Down move the selection; typing the start of a name
// selects the first name that starts so. Ctrl+wheel, + and - change the thumbnail size. The
// thumbnails on screen are asked for first; decoded ones are kept within a budget.

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <memory>

#include "overview/thumbnail_budget.h"
#include "overview/thumbnail_loader.h"

namespace quorvane {

class ThumbnailGrid : public QListView {
    Q_OBJECT
public:
    // Bytes of thumbnails kept: about 120 of 256 x 192 device pixels.
    static constexpr qint64 kBudgetBytes = 24 * 1024 * 1024;

    explicit ThumbnailGrid(QWidget* parent);
    ~ThumbnailGrid() override;

    // Shows the files `names` of folder in this order; the selection stays on the name it was
    // on, if it is still there.
    void setNames(const QString& folder, const QStringList& names);
    const QStringList& names() const;
    QString folder() const;
    // The path of the selected item, or empty.
    QString selectedPath() const;
    // Selects the item of name and scrolls it into view; false when it is not there.
    bool select(const QString& name);

    // Whether the thumbnail of the item at row has come at the size shown (broken ones too).
    bool hasThumbnail(int row);

    int side() const { return side_; }
    void setSide(int side);

signals:
    void chosen(const QString& path);  // Enter or a double-click on an item
    void closeAsked();                 // Esc or G
    void sortAsked(bool reverse);      // S, Shift+S

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    class Model;
    class Delegate;
    void updateGrid();
    void movePage(int pages);
    void askSoon();
    void ask();
    void arrived(const QString& path, int side, const QImage& image);

    Model* model_;
    ThumbnailBudget budget_{kBudgetBytes};
    std::unique_ptr<ThumbnailLoader> loader_;
    int side_;
    int lastScroll_ = 0;
    bool downwards_ = true;
    bool asking_ = false;
    QString typed_;
    qint64 typedAt_ = 0;
};

}  // namespace quorvane
