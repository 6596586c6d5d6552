#include "overview/visible_first.h"

#include <algorithm>

namespace quorvane::visible_first {

std::vector<int> wanted(const View& view) {
    std::vector<int> items;
    if (view.count <= 0 || view.lastVisible < view.firstVisible || view.columns <= 0) return items;
    const int first = std::clamp(view.firstVisible, 0, view.count - 1);
    const int last = std::clamp(view.lastVisible, 0, view.count - 1);
    for (int i = first; i <= last; ++i) items.push_back(i);
    // Whole rows next to the visible ones: a row starts at a multiple of columns.
    const int firstRow = first / view.columns;
    const int lastRow = last / view.columns;
    const auto addRow = [&](int row) {
        for (int i = row * view.columns; i < (row + 1) * view.columns && i < view.count; ++i)
            if (i >= 0 && (i < first || i > last)) items.push_back(i);
    };
    const auto addBelow = [&](int rows) {
        for (int r = 1; r <= rows; ++r) addRow(lastRow + r);
    };
    const auto addAbove = [&](int rows) {
        for (int r = 1; r <= rows && firstRow - r >= 0; ++r) addRow(firstRow - r);
    };
    // The partly filled edges of the visible rows come with the rows ahead.
    if (view.downwards) {
        addRow(lastRow);
        addBelow(kRowsAhead);
        addRow(firstRow);
        addAbove(kRowsBehind);
    } else {
        addRow(firstRow);
        addAbove(kRowsAhead);
        addRow(lastRow);
        addBelow(kRowsBehind);
    }
    return items;
}

}  // namespace quorvane::visible_first
