/*
 * Builds the window's rows in a fixed order by passing each fact through its German formatter, and
 * joins finished rows into text for the clipboard. Missing facts need no special care from the
 * caller: they end as empty texts, which are not added.
 */
#include "properties/property_rows.h"

#include "properties/german_values.h"

namespace quorvane::properties {

std::vector<Row> propertyRows(const FileFacts& file, const pictures::PictureFacts& p, QSize size) {
    std::vector<Row> rows;
    QString group;
    // Captures group by reference, so each assignment to it below files the rows that follow under
    // the new name.
    auto add = [&](const char* label, const QString& value) {
        if (!value.isEmpty()) rows.push_back({group, QString::fromUtf8(label), value});
    };
    // A missing value becomes an empty text without calling the formatter.
    auto number = [](const std::optional<double>& value, auto format) {
        return value ? format(*value) : QString();
    };

    group = QStringLiteral("Datei");
    add("Name", file.name);
    add("Ordner", file.folder);
    add("Dateigröße", fileSize(file.bytes));
    add("Geändert", dateTime(file.modified));

    group = QStringLiteral("Bild");
    add("Format", formatName(p.format, p.frames, p.durationMs));
    add("Bildgröße", pixelSize(size));
    add("Farbtiefe", number(p.bitsPerChannel, [](double b) { return bitDepth(int(b)); }));
    QString colours = p.colourProfile;
    // The profile's name wins, then the nclx codes. sRGB is assumed only once the format is known,
    // so an unreadable file makes no claim about colour.
    if (colours.isEmpty() && p.nclxPrimaries && p.nclxTransfer)
        colours = nclxColours(int(*p.nclxPrimaries), int(*p.nclxTransfer));
    if (colours.isEmpty() && !p.format.isEmpty()) colours = QStringLiteral("sRGB (angenommen)");
    add("Farbraum", colours);
    add("Ausrichtung", number(p.orientation, [](double o) { return orientation(int(o)); }));

    group = QStringLiteral("Aufnahme");
    add("Aufnahmedatum", exifDateTime(p.dateTaken, p.dateOffset));
    add("Kamera", camera(p.make, p.model));
    add("Objektiv", p.lens);
    add("Belichtungszeit", number(p.exposureSeconds, exposureTime));
    add("Blende", number(p.fNumber, aperture));
    add("ISO", number(p.iso, [](double iso) { return iso > 0 ? germanNumber(iso) : QString(); }));
    add("Brennweite", number(p.focalMm, [&](double mm) { return focalLength(mm, p.focal35Mm); }));
    add("Blitz", number(p.flash, [](double bits) { return flash(int(bits)); }));
    add("Belichtungskorrektur", number(p.exposureBias, exposureBias));

    group = QStringLiteral("Ort");
    // One coordinate alone gives no position, and the altitude appears only together with both.
    if (p.latitude && p.longitude)
        add("GPS-Position", gpsPosition(*p.latitude, *p.longitude, p.altitude));
    add("Urheber", p.artist);
    add("Copyright", p.copyright);
    add("Titel", p.title);
    add("Beschreibung", p.description);
    add("Bewertung", number(p.rating, rating));
    return rows;
}

QString copiedText(const std::vector<Row>& rows) {
    QString text;
    for (const Row& row : rows) text += row.label + QStringLiteral(": ") + row.value + u'\n';
    return text;
}

}  // namespace quorvane::properties
