#pragma once
// The orders the overview shows a folder in: by name (the browsing order), by the date a photo
// was taken (its EXIF date, else its modification time), by modification time, by size; each
// ascending or reversed. S steps to the next key, Shift+S reverses.

#include <QString>
#include <QStringList>
#include <vector>

namespace quorvane::sort_order {

enum class Key { Name, Taken, Modified, Size };

struct Order {
    Key key = Key::Name;
    bool descending = false;
    bool operator==(const Order&) const = default;
};

// The key after key, back to Name after Size.
Key next(Key key);

// What the window shows: "Sortiert nach Name", "… Aufnahmedatum", "… Änderungsdatum",
// "… Größe", with ", absteigend" when reversed.
QString label(Order order);

// What the orders but Name sort by; unknown values are -1.
struct Facts {
    qint64 modified = -1;  // seconds since the epoch
    qint64 size = -1;      // bytes
    qint64 taken = -1;     // seconds since the epoch, as the camera's clock gave it
};

// The positions of `facts` (one per name of a list in natural order) in `order`. Equal keys keep
// the natural order; unknown ones sort first. Descending is the ascending order reversed.
std::vector<int> arranged(const std::vector<Facts>& facts, Order order);

}  // namespace quorvane::sort_order
