#pragma once
// The values of the properties window in German notation: a decimal comma, points between
// thousands, units after a space. Pure functions of plain values, whatever the user's locale.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

namespace quorvane::properties {

// `value` with `decimals` places after the comma and points between thousands: "3.561.472",
// "2,8", "−0,7" (with the minus sign U+2212).
QString germanNumber(double value, int decimals = 0);

// "3,4 MB (3.561.472 Bytes)"; below a kilobyte "512 Bytes" ("1 Byte").
QString fileSize(qint64 bytes);

// "24.12.2026, 18:30:05" from a time as the clock shows it.
QString dateTime(const QDateTime& time);
// The same from EXIF's "2026:12:24 18:30:05", with " (UTC+01:00)" after it when `offset` is one
// ("+01:00"); empty for a text that is no such date.
QString exifDateTime(const QString& exif, const QString& offset = {});

QString exposureTime(double seconds);                        // "1/250 s", "2 s", "0,3 s"
QString aperture(double fNumber);                            // "f/2,8", "f/11"
QString focalLength(double mm, std::optional<double> mm35);  // "50 mm (75 mm KB)"
QString flash(int flashBits);                                // "ausgelöst", "nicht ausgelöst"
QString exposureBias(double ev);                             // "−0,7 EV", "+1,0 EV", "0,0 EV"
// "46,49861° N, 11,35472° O", with ", 262 m" when the altitude is known.
QString gpsPosition(double latitude, double longitude, std::optional<double> metres);
QString pixelSize(QSize size);  // "6000 × 4000 Pixel (24,0 MP)"
QString bitDepth(int bits);     // "8 Bit je Kanal"
// Make and model, the make not repeated when the model starts with it (or its first word).
QString camera(const QString& make, const QString& model);
// The EXIF orientation 1..8 in words; empty for other numbers.
QString orientation(int exif);
// The colours an nclx box names, in words ("Display P3, sRGB-Kurve"); empty for codes not known.
QString nclxColours(int primaries, int transfer);
// "PNG", or "PNG (animiert, 24 Bilder, 2,4 s)" for an animation of more than one frame.
QString formatName(const QString& format, std::optional<double> frames,
                   std::optional<double> durationMs);
QString rating(double stars);  // "4 von 5", "abgelehnt" (-1); empty for 0 (not rated)

}  // namespace quorvane::properties
