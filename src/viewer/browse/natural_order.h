#pragma once
// The order a file manager shows names in: case-insensitive, digit runs compared as numbers
// ("IMG_9" before "IMG_10"), letters and umlauts as German collation orders them. Names the
// collation holds equal ("a.jpg", "A.jpg") are ordered by their characters, so the order is total.

#include <QCollator>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class NaturalOrder {
public:
    NaturalOrder();
    bool less(const QString& a, const QString& b) const;
    // Sorts names; faster than std::sort with less() on long lists.
    void sort(QStringList& names) const;
    // File names as the file system holds them, in this order.
    QStringList sorted(const std::vector<std::string_view>& fileNames) const;

private:
    // Names of printable ASCII and accented Latin letters sort by keys made here from each
    // character's place in the collation, looked up once, instead of asking the collation for
    // each name. The keys hold the first level of the collation exactly; names they hold equal
    // with an accent go to the collation.
    enum class Keyed { No, Plain, Accented };
    template <class Char>
    Keyed asciiKey(const Char* name, qsizetype size, std::string& key) const;

    QCollator collator_;
    std::array<char, 128> rank_{};  // a character's place among the printable ones; 0 for none
};

}  // namespace quorvane
