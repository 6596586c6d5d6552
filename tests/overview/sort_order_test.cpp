// The overview's orders: S steps name, date taken, modified, size and back; the labels in German;
// equal keys keep the natural order, a photo without a date taken sorts by its modification
// time, and reversed is the ascending order backwards.
#include "overview/sort_order.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using sort_order::Facts;
using sort_order::Key;
using sort_order::Order;

TEST(SortOrder, SStepsThroughTheKeysAndBack) {
    EXPECT_EQ(sort_order::next(Key::Name), Key::Taken);
    EXPECT_EQ(sort_order::next(Key::Taken), Key::Modified);
    EXPECT_EQ(sort_order::next(Key::Modified), Key::Size);
    EXPECT_EQ(sort_order::next(Key::Size), Key::Name);
}

TEST(SortOrder, LabelsNameTheKeyAndTheDirection) {
    struct Case {
        Order order;
        const char* label;
    } cases[] = {
        {{Key::Name, false}, "Sortiert nach Name"},
        {{Key::Taken, false}, "Sortiert nach Aufnahmedatum"},
        {{Key::Modified, false}, "Sortiert nach Änderungsdatum"},
        {{Key::Size, false}, "Sortiert nach Größe"},
        {{Key::Name, true}, "Sortiert nach Name, absteigend"},
        {{Key::Size, true}, "Sortiert nach Größe, absteigend"},
    };
    for (const Case& c : cases) EXPECT_EQ(sort_order::label(c.order), QString::fromUtf8(c.label));
}

TEST(SortOrder, ItemsFollowTheKeyWithTiesInNaturalOrder) {
    // Names 0..4 in natural order: modified, size, taken (-1: unknown).
    const std::vector<Facts> facts = {
        {300, 10, -1},   // 0: no date taken: its modification time, 300
        {100, 30, 500},  // 1
        {200, 10, 100},  // 2
        {100, 20, -1},   // 3: taken as modified, 100, after 2's equal taken date
        {-1, -1, -1},    // 4: could not be read: first
    };
    struct Case {
        Order order;
        std::vector<int> arranged;
    } cases[] = {
        {{Key::Name, false}, {0, 1, 2, 3, 4}},  {{Key::Name, true}, {4, 3, 2, 1, 0}},
        {{Key::Taken, false}, {4, 2, 3, 0, 1}}, {{Key::Modified, false}, {4, 1, 3, 2, 0}},
        {{Key::Size, false}, {4, 0, 2, 3, 1}},  {{Key::Size, true}, {1, 3, 2, 0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sort_order::arranged(facts, c.order), c.arranged)
            << sort_order::label(c.order).toStdString();
}

}  // namespace
}  // namespace quorvane
