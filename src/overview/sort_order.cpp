/*
 * Steps through the sort keys, names the order for the window and sorts a list as positions rather
 * than moving its entries. The caller's list is already in natural order, so no names are needed
 * here.
 */
#include "overview/sort_order.h"

#include <algorithm>
#include <numeric>

namespace quorvane::sort_order {

Key next(Key key) {
    switch (key) {
        case Key::Name:
            return Key::Taken;
        case Key::Taken:
            return Key::Modified;
        case Key::Modified:
            return Key::Size;
        case Key::Size:
            return Key::Name;
    }
    return Key::Name;
}

QString label(Order order) {
    QString text = QStringLiteral("Sortiert nach ");
    switch (order.key) {
        case Key::Name:
            text += QStringLiteral("Name");
            break;
        case Key::Taken:
            text += QStringLiteral("Aufnahmedatum");
            break;
        case Key::Modified:
            text += QStringLiteral("Änderungsdatum");
            break;
        case Key::Size:
            text += QStringLiteral("Größe");
            break;
    }
    if (order.descending) text += QStringLiteral(", absteigend");
    return text;
}

std::vector<int> arranged(const std::vector<Facts>& facts, Order order) {
    std::vector<int> at(facts.size());
    std::iota(at.begin(), at.end(), 0);
    const auto value = [&](int i) {
        const Facts& f = facts[i];
        switch (order.key) {
            case Key::Name:
                return qint64(0);
            case Key::Taken:
                // A photo without a date lies among the dated ones by its modification time.
                return f.taken >= 0 ? f.taken : f.modified;
            case Key::Modified:
                return f.modified;
            case Key::Size:
                return f.size;
        }
        return qint64(0);
    };
    // For Name the positions from iota are the answer already. Sizes 30, -1, 10 give 1, 2, 0.
    if (order.key != Key::Name)
        std::stable_sort(at.begin(), at.end(), [&](int a, int b) { return value(a) < value(b); });
    // The whole list is turned round, equal values included: two files of the same size come out
    // as 1, 0.
    if (order.descending) std::reverse(at.begin(), at.end());
    return at;
}

}  // namespace quorvane::sort_order
