#pragma once
// The order thumbnails are asked for: the visible rows first, then the rows next to them in the
// direction of scrolling, then those behind, within a few rows either way. Anything outside
// that is not wanted: work for it is dropped before it starts.

#include <vector>

namespace quorvane::visible_first {

struct View {
    int count = 0;          // items in the grid
    int columns = 1;        // items a row
    int firstVisible = 0;   // the first item (partly) on screen
    int lastVisible = -1;   // the last item (partly) on screen; below firstVisible: none
    bool downwards = true;  // the direction of the last scroll
};

// Rows beyond the visible ones asked for ahead in the scroll direction, and behind it.
constexpr int kRowsAhead = 2;
constexpr int kRowsBehind = 1;

// The items wanted, the first first.
std::vector<int> wanted(const View& view);

}  // namespace quorvane::visible_first
