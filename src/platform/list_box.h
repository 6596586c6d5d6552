#pragma once
// List box control: an ordered list of texts, kept in the order they were added. Reading the
// entry at an index at or beyond the entry count gives the empty text and does not fail, which
// is how the slideshow finds the end of its list. Count and indexes are signed 16-bit.

#include <QListWidget>

namespace quorvane {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent);

    qint16 ListCount() const { return qint16(count()); }
    // The entry at index; the empty text at or beyond ListCount. A negative index fails (381).
    QString List(qint16 index) const;
    // Adds text at the end. A list that already holds 32767 entries refuses more (6).
    void AddItem(const QString& text);
    void Clear() { clear(); }
};

}  // namespace quorvane
