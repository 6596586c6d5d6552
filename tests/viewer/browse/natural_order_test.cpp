// The natural order of names: printable ASCII names are sorted by keys of their own, all other
// names by the collation's keys, and both must give the collation's order exactly.
#include "viewer/browse/natural_order.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

namespace quorvane {
namespace {

QStringList randomNames(QStringView alphabet, int count, quint32 variant) {
    QRandomGenerator random(variant);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name;
        const int length = 1 + random.bounded(8);
        for (int c = 0; c < length; ++c) name += alphabet[random.bounded(int(alphabet.size()))];
        names << name;
    }
    return names;
}

TEST(NaturalOrder, FastKeysGiveTheCollationsOrder) {
    const NaturalOrder order;
    // Every printable ASCII character, digits often, so runs of them meet leading zeros.
    QString ascii;
    for (char c = 0x20; c <= 0x7e; ++c) ascii += QLatin1Char(c);
    ascii += QStringLiteral("0000011111999");
    struct Case {
        const char* what;
        QStringList names;
    } cases[] = {
        {"printable ASCII", randomNames(ascii, 3000, 1)},
        {"few characters, many ties", randomNames(u"aA0 1.b_B-9", 3000, 2)},
        {"umlauts among them", randomNames(u"aAäÄoOöÖß0 1._ -9zZsS", 3000, 3)},
        {"accented letters", randomNames(u"aAáÀâÅeEéÈiIïuUüÜyÿnÑcÇ0 1.9", 3000, 4)},
        {"letters of their own", randomNames(u"aAæÆoOøØdðþ0 1.", 3000, 5)},
    };
    for (const Case& c : cases) {
        QStringList sorted = c.names;
        order.sort(sorted);
        std::vector<std::string> bytes;
        for (const QString& name : c.names) bytes.push_back(name.toStdString());
        const QStringList fromBytes =
            order.sorted(std::vector<std::string_view>(bytes.begin(), bytes.end()));
        QStringList expected = c.names;
        std::sort(expected.begin(), expected.end(),
                  [&](const QString& a, const QString& b) { return order.less(a, b); });
        EXPECT_EQ(sorted, expected) << c.what;
        EXPECT_EQ(fromBytes, expected) << c.what;
    }
}

TEST(NaturalOrder, NumbersCaseAndUmlauts) {
    QStringList names{"IMG_10.jpg", "img_9.jpg", "IMG_009.jpg", "Bild 2.png", "bild 10.png",
                      "Äpfel.jpg",  "Apfel.jpg", "Ähre.jpg",    "Zebra.jpg",  "a.jpg"};
    NaturalOrder().sort(names);
    EXPECT_EQ(names.join('|').toStdString(),
              "a.jpg|Ähre.jpg|Apfel.jpg|Äpfel.jpg|Bild 2.png|bild 10.png|IMG_009.jpg|img_9.jpg|"
              "IMG_10.jpg|Zebra.jpg");
}

}  // namespace
}  // namespace quorvane
