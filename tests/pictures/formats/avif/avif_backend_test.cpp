// Which files the AVIF backend takes: those whose ftyp box names an AVIF brand, as major or as
// compatible brand, so that libheif is left HEIC and other HEIF files.
#include <gtest/gtest.h>

#include <QByteArray>

#include "pictures/core/backends.h"

namespace quorvane::pictures {
namespace {

// An ftyp box of `size` bytes with the given major brand and compatible brands.
QByteArray ftyp(const QByteArray& major, const QList<QByteArray>& compatible, int size = 0) {
    QByteArray box = QByteArray("ftyp") + major + QByteArray(4, '\0');
    for (const QByteArray& brand : compatible) box += brand;
    const int length = size > 0 ? size : int(box.size()) + 4;
    return QByteArray(1, '\0') + QByteArray(1, char(length >> 16)) +
           QByteArray(1, char(length >> 8)) + QByteArray(1, char(length)) + box;
}

TEST(AvifBackendTest, TakesFilesWithAnAvifBrandAndLeavesHeicToLibheif) {
    const struct {
        const char* name;
        QByteArray head;
        bool avif;
    } cases[] = {
        {"major avif", ftyp("avif", {"mif1", "miaf"}), true},
        {"major avis", ftyp("avis", {"msf1", "miaf"}), true},
        {"avif compatible only", ftyp("mif1", {"miaf", "avif"}), true},
        {"heic", ftyp("heic", {"mif1", "heic"}), false},
        {"avif beyond the box's end", ftyp("mif1", {"miaf"}, 20) + "avif", false},
        {"no ftyp box", QByteArray("\0\0\0\x18moovavif\0\0\0\0mif1", 20), false},
        {"too short", ftyp("avif", {}).left(10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avifBackend().recognises(c.head), c.avif);
        // The loader takes the first backend that recognises a file.
        const Backend* taken = nullptr;
        for (const Backend* backend : backends())
            if (!taken && backend->recognises(c.head)) taken = backend;
        if (c.avif) EXPECT_EQ(taken, &avifBackend());
        if (QByteArray(c.name) == "heic") EXPECT_EQ(taken, &heifBackend());
    }
}

}  // namespace
}  // namespace quorvane::pictures
