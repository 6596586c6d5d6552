#pragma once
// The overview, "Übersicht – <folder>": the folder of the shown picture (the main window's Tag)
// as a grid of thumbnails, the shown picture selected. Enter or a double-click shows the
// selected picture as a browsing step does, in the window it was opened from, and closes the
// overview; Esc or G close it without a change. S steps the order (name, date taken,
// modified, size), Shift+S reverses it; browsing follows the order chosen until the program
// ends. Files added, removed or renamed while it is open appear or go at once.

#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>
#include <vector>

#include "overview/sort_order.h"
#include "overview/thumbnail_grid.h"
#include "platform/app_context.h"

namespace quorvane {

class Overview : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Overview";

    explicit Overview(AppContext& ctx);

    void Form_Load() override;

    ThumbnailGrid* grid;
    QLabel* order;  // "Sortiert nach Name"

private:
    void readFolder();
    void listed(const QStringList& names);
    void factsRead(const QStringList& names, const std::vector<sort_order::Facts>& facts);
    void readTaken();
    void arrange();
    void choose(const QString& path);
    void sortBy(bool reverse);

    AppContext& ctx_;
    QString folder_;
    QString shownName_;
    QStringList natural_;  // the folder's pictures in natural order
    std::vector<sort_order::Facts> facts_;
    int reads_ = 0;               // the newest read of the folder; older ones are dropped
    bool factsComplete_ = false;  // facts_ holds the modification times and sizes of natural_
    bool takenAsked_ = false;     // the dates taken of natural_ are being read or in facts_
    QFileSystemWatcher watcher_;
    QTimer changed_;
};

}  // namespace quorvane
