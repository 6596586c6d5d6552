/*
 * Wraps the list widget with a 16-bit index range and its own errors for bad indexes and a full
 * list.
 */
#include "platform/list_box.h"

#include <limits>

#include "platform/errors.h"

namespace quorvane {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
}

QString ListBox::List(qint16 index) const {
    if (index < 0) quorvane::raise(err::kInvalidPropertyArrayIndex, "Invalid property array index");
    if (index >= count()) return {};
    return item(index)->text();
}

void ListBox::AddItem(const QString& text) {
    // Keeps the cast in ListCount lossless: a 32768th entry would not fit.
    if (count() >= std::numeric_limits<qint16>::max()) quorvane::raise(err::kOverflow, "Overflow");
    addItem(text);
}

}  // namespace quorvane
