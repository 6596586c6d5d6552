#include "viewer/browse/natural_order.h"

#include <QLocale>
#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include "platform/file_names.h"

namespace quorvane {

namespace {

constexpr char kFirstPrintable = 0x20, kLastPrintable = 0x7e;

}  // namespace

NaturalOrder::NaturalOrder() : collator_(QLocale(QLocale::German, QLocale::Germany)) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
    // Each printable character's place in the collation, letters of either case in one place;
    // digits all in the place of '0', where a run of them is compared as a number.
    std::string chars;
    for (char c = kFirstPrintable; c <= kLastPrintable; ++c)
        if (c < '1' || c > '9') chars += c;
    const auto single = [](char c) { return QString(QLatin1Char(c)); };
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char a, char b) { return collator_.compare(single(a), single(b)) < 0; });
    char rank = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && collator_.compare(single(chars[i - 1]), single(chars[i])) != 0) ++rank;
        rank_[uchar(chars[i])] = rank;
    }
    for (char c = '1'; c <= '9'; ++c) rank_[uchar(c)] = rank_['0'];
}

// The letter whose place U+00C0 + i takes at the collation's first level: the same letter with
// an accent only differs at the second level. 0 for letters of their own (Æ, Ð, Ø, Þ) and signs;
// ß is "ss".
constexpr char kLatin1Base[] =
    "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0s"
    "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";

template <class Char>
NaturalOrder::Keyed NaturalOrder::asciiKey(const Char* chars, qsizetype size,
                                           std::string& key) const {
    key.clear();
    Keyed keyed = Keyed::Plain;
    for (qsizetype i = 0; i < size; ++i) {
        auto c = char16_t(chars[i]);
        if constexpr (sizeof(Char) == 1) {
            // Two-byte UTF-8 for U+00C0..U+00FF.
            if (uchar(chars[i]) == 0xc3 && i + 1 < size && (uchar(chars[i + 1]) & 0xc0) == 0x80)
                c = char16_t(0xc0 + (uchar(chars[++i]) & 0x3f));
        }
        if (c >= 0xc0 && c <= 0xff) {
            const char base = kLatin1Base[c - 0xc0];
            if (base == 0) return Keyed::No;
            key += rank_[uchar(base)];
            if (c == 0xdf) key += rank_[uchar(base)];  // ß: ss
            keyed = Keyed::Accented;
            continue;
        }
        if (c < char16_t(kFirstPrintable) || c > char16_t(kLastPrintable)) return Keyed::No;
        if (c < u'0' || c > u'9') {
            key += rank_[c];
            continue;
        }
        // A digit run: its place, then its length without leading zeros, then its digits, so
        // that byte order is number order.
        qsizetype end = i;
        while (end < size && chars[end] >= u'0' && chars[end] <= u'9') ++end;
        qsizetype first = i;
        while (first + 1 < end && chars[first] == u'0') ++first;
        if (end - first > 120) return Keyed::No;
        key += rank_['0'];
        key += char(end - first);
        for (qsizetype d = first; d < end; ++d) key += char(chars[d]);
        i = end - 1;
    }
    return keyed;
}

bool NaturalOrder::less(const QString& a, const QString& b) const {
    const int order = collator_.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

namespace {

// Sorts names by their keys, names the keys hold equal by their characters.
template <class Key>
void sortByKeys(QStringList& names, const std::vector<Key>& keys) {
    std::vector<qsizetype> index(names.size());
    std::iota(index.begin(), index.end(), 0);
    std::sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) {
        const int order = keys[a].compare(keys[b]);
        return order != 0 ? order < 0 : names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : index) sorted << names[i];
    names = std::move(sorted);
}

}  // namespace

namespace {

// Orders names by their ASCII keys: the keys' first eight bytes side by side decide most
// comparisons without a cache miss. Keys hold no zero byte, so padding with zeros keeps order.
std::vector<qsizetype> orderByAsciiKeys(const std::vector<std::string>& keys,
                                        const std::function<bool(qsizetype, qsizetype)>& tie) {
    struct Entry {
        quint64 prefix;
        qsizetype index;
    };
    std::vector<Entry> entries(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        quint64 prefix = 0;
        for (size_t b = 0; b < 8; ++b)
            prefix = (prefix << 8) | (b < keys[i].size() ? uchar(keys[i][b]) : 0);
        entries[i] = {prefix, qsizetype(i)};
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int order = keys[a.index].compare(keys[b.index]);
        return order != 0 ? order < 0 : tie(a.index, b.index);
    });
    std::vector<qsizetype> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
    return order;
}

QStringList inOrder(const QStringList& names, const std::vector<qsizetype>& order) {
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order) sorted << names[i];
    return sorted;
}

}  // namespace

void NaturalOrder::sort(QStringList& names) const {
    std::vector<std::string> keys(names.size());
    std::vector<bool> accented(names.size());
    bool keyed = true;
    for (qsizetype i = 0; keyed && i < names.size(); ++i) {
        const Keyed k = asciiKey(reinterpret_cast<const char16_t*>(names[i].constData()),
                                 names[i].size(), keys[i]);
        keyed = k != Keyed::No;
        accented[i] = k == Keyed::Accented;
    }
    if (keyed) {
        // Names equal at the first level and with an accent are told apart by the collation.
        names = inOrder(names, orderByAsciiKeys(keys, [&](qsizetype a, qsizetype b) {
                            return accented[a] || accented[b] ? less(names[a], names[b])
                                                              : names[a] < names[b];
                        }));
        return;
    }
    // One collation key per name, compared as bytes, instead of a collation per comparison.
    std::vector<QCollatorSortKey> collated;
    collated.reserve(names.size());
    for (const QString& name : names) collated.push_back(collator_.sortKey(name));
    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = collated[a].compare(collated[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    names = inOrder(names, order);
}

QStringList NaturalOrder::sorted(const std::vector<std::string_view>& fileNames) const {
    std::vector<std::string> keys(fileNames.size());
    std::vector<bool> accented(fileNames.size());
    bool keyed = true;
    for (size_t i = 0; keyed && i < fileNames.size(); ++i) {
        const Keyed k = asciiKey(fileNames[i].data(), qsizetype(fileNames[i].size()), keys[i]);
        keyed = k != Keyed::No;
        accented[i] = k == Keyed::Accented;
    }
    const auto decode = [](std::string_view name) {
        return file_names::fromLocalBytes(QByteArrayView(name.data(), qsizetype(name.size())));
    };
    QStringList names;
    names.reserve(qsizetype(fileNames.size()));
    if (keyed) {
        for (const qsizetype i : orderByAsciiKeys(keys, [&](qsizetype a, qsizetype b) {
                 return accented[a] || accented[b]
                            ? less(decode(fileNames[a]), decode(fileNames[b]))
                            : fileNames[a] < fileNames[b];
             }))
            names << (accented[i] ? decode(fileNames[i])
                                  : QString::fromLatin1(fileNames[i].data(),
                                                        qsizetype(fileNames[i].size())));
        return names;
    }
    for (const std::string_view name : fileNames) names << decode(name);
    sort(names);
    return names;
}

}  // namespace quorvane
