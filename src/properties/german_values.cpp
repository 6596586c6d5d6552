/*
 * Turns plain numbers, dates and EXIF or nclx codes into the German texts of the value column.
 * Separators and the minus sign come from germanNumber(), on which trimmed() builds to drop
 * needless zeros. An empty text means that there is nothing to show, and propertyRows() leaves
 * such a row out. No call changes anything a later one depends on, so the order of calls does not
 * matter.
 */
#include "properties/german_values.h"

#include <QRegularExpression>
#include <cmath>

namespace quorvane::properties {

namespace {

const QChar kMinus(0x2212);

// "3561472" as "3.561.472".
QString grouped(const QString& digits) {
    // Expects bare digits without a sign. A point goes in wherever the digits still to come are a
    // multiple of three: with 3561472 that is before the second digit (6 left) and the fifth (3
    // left). The test for i > 0 keeps "123" from starting with a point.
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u'.';
        out += digits[i];
    }
    return out;
}

// The number without a comma and zeros after it where it is whole: "2" for 2,0.
QString trimmed(double value, int decimals) {
    QString text = germanNumber(value, decimals);
    // Only zeros after a comma may go; without this test "10" would shrink to "1". "11,0" loses
    // its zero, then the bare comma, and "2,8" stays as it is.
    if (text.contains(u',')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u',')) text.chop(1);
    }
    return text;
}

}  // namespace

QString germanNumber(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    // The sign is left off here so that grouped() sees digits only. QString::number ignores the
    // user's locale, so the decimal mark looked for next is a point.
    const QString plain = QString::number(std::abs(value), 'f', decimals);
    const qsizetype point = plain.indexOf(u'.');
    QString text = grouped(point < 0 ? plain : plain.left(point));
    if (point >= 0) text += u',' + plain.mid(point + 1);
    // Judged by the rounded text, not the value: -0.04 with one decimal gives "0,0", which must
    // not carry a minus.
    const bool zero = text.count(u'0') + text.count(u',') + text.count(u'.') == text.size();
    return value < 0 && !zero ? kMinus + text : text;
}

QString fileSize(qint64 bytes) {
    if (bytes < 0) return {};
    QString exact = germanNumber(double(bytes)) +
                    (bytes == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
    if (bytes < 1024) return exact;
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = double(bytes) / 1024;
    int unit = 0;
    // From 1023.95 on, one decimal would round to "1.024,0", so the next unit takes over: 1048575
    // bytes show as "1,0 MB". TB is the last unit and simply grows.
    while (size >= 1023.95 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return germanNumber(size, 1) + u' ' + QLatin1String(units[unit]) + QStringLiteral(" (") +
           exact + u')';
}

QString dateTime(const QDateTime& time) {
    if (!time.isValid()) return {};
    return time.toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
}

QString exifDateTime(const QString& exif, const QString& offset) {
    // Not anchored at the end, so anything after the seconds is ignored.
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch m = date.match(exif);
    if (!m.hasMatch()) return {};
    // The pattern checks digits only. Month 13 or an all-zero date gives an invalid time here, for
    // which dateTime() returns an empty text.
    const QDateTime time(
        QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
        QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    QString text = dateTime(time);
    static const QRegularExpression zone(QStringLiteral("^[+-]\\d{2}:\\d{2}$"));
    if (!text.isEmpty() && zone.match(offset).hasMatch()) {
        QString shown = offset;
        if (shown.startsWith(u'-')) shown[0] = kMinus;
        text += QStringLiteral(" (UTC") + shown + u')';
    }
    return text;
}

QString exposureTime(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, is turned away with zero
    // and negative times.
    if (!(seconds > 0) || !std::isfinite(seconds)) return {};
    if (seconds < 1) {
        const double denominator = std::round(1 / seconds);
        // The fraction is used only if it lies within 3 % of the time. 0.004 gives 1/250 exactly;
        // 0.3 would give 1/3, which is 0.033 off where 0.009 is allowed, so it becomes "0,3 s". A
        // denominator of 1 is refused as well: 0.75 shows as "0,8 s".
        if (denominator >= 2 && std::abs(1 / denominator - seconds) <= seconds * 0.03)
            return QStringLiteral("1/") + germanNumber(denominator) + QStringLiteral(" s");
    }
    return trimmed(seconds, 1) + QStringLiteral(" s");
}

QString aperture(double fNumber) {
    if (!(fNumber > 0)) return {};
    return QStringLiteral("f/") + trimmed(fNumber, 1);
}

QString focalLength(double mm, std::optional<double> mm35) {
    if (!(mm > 0)) return {};
    QString text = trimmed(mm, 1) + QStringLiteral(" mm");
    if (mm35 && *mm35 > 0)
        text += QStringLiteral(" (") + trimmed(*mm35, 1) + QStringLiteral(" mm KB)");
    return text;
}

QString flash(int flashBits) {
    // In EXIF the lowest bit tells whether the flash fired; the other bits, such as mode and
    // returned light, are ignored.
    return flashBits & 1 ? QStringLiteral("ausgelöst") : QStringLiteral("nicht ausgelöst");
}

QString exposureBias(double ev) {
    if (!std::isfinite(ev)) return {};
    const QString number = germanNumber(ev, 1);
    // Decided on the rounded text, so that 0.04 reads "0,0 EV" without a plus.
    const bool positive = !number.startsWith(kMinus) && number != QStringLiteral("0,0");
    return (positive ? QStringLiteral("+") : QString()) + number + QStringLiteral(" EV");
}

QString gpsPosition(double latitude, double longitude, std::optional<double> metres) {
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180) return {};
    // The letter carries the direction, so the number is shown without its sign: -11.35472 becomes
    // "11,35472° W". Zero counts as north and east.
    QString text = germanNumber(std::abs(latitude), 5) +
                   (latitude < 0 ? QStringLiteral("° S, ") : QStringLiteral("° N, ")) +
                   germanNumber(std::abs(longitude), 5) +
                   (longitude < 0 ? QStringLiteral("° W") : QStringLiteral("° O"));
    if (metres && std::isfinite(*metres))
        text += QStringLiteral(", ") + germanNumber(std::round(*metres)) + QStringLiteral(" m");
    return text;
}

QString pixelSize(QSize size) {
    if (size.isEmpty()) return {};
    QString text = germanNumber(size.width()) + QStringLiteral(" × ") +
                   germanNumber(size.height()) + QStringLiteral(" Pixel");
    // The conversion comes before the multiplication, as the product of two large sides could
    // overflow an int. Pictures under 100000 pixels get no megapixels.
    const double megapixels = double(size.width()) * size.height() / 1e6;
    if (megapixels >= 0.1)
        text += QStringLiteral(" (") + germanNumber(megapixels, 1) + QStringLiteral(" MP)");
    return text;
}

QString bitDepth(int bits) {
    if (bits <= 0 || bits > 64) return {};
    return QString::number(bits) + QStringLiteral(" Bit je Kanal");
}

QString camera(const QString& make, const QString& model) {
    if (model.isEmpty()) return make;
    if (make.isEmpty()) return model;
    // With make "Abc Corp" and model "ABC 100" the whole make does not match, but its first word
    // does, so the model stands alone.
    const QString firstWord = make.section(u' ', 0, 0);
    if (model.startsWith(make, Qt::CaseInsensitive) ||
        model.startsWith(firstWord, Qt::CaseInsensitive))
        return model;
    return make + u' ' + model;
}

QString orientation(int exif) {
    // The words name what brings the stored pixels upright, not how they lie in the file; for 5
    // and 7 the mirroring comes first.
    switch (exif) {
        case 1:
            return QStringLiteral("normal");
        case 2:
            return QStringLiteral("gespiegelt");
        case 3:
            return QStringLiteral("um 180° gedreht");
        case 4:
            return QStringLiteral("auf den Kopf gespiegelt");
        case 5:
            return QStringLiteral("gespiegelt und um 90° gegen den Uhrzeigersinn gedreht");
        case 6:
            return QStringLiteral("um 90° im Uhrzeigersinn gedreht");
        case 7:
            return QStringLiteral("gespiegelt und um 90° im Uhrzeigersinn gedreht");
        case 8:
            return QStringLiteral("um 90° gegen den Uhrzeigersinn gedreht");
        default:
            return {};
    }
}

QString nclxColours(int primaries, int transfer) {
    QString gamut;
    // Unknown primaries give an empty text whatever the curve, while an unknown curve below still
    // leaves the gamut's name.
    switch (primaries) {
        case 1:
            gamut = QStringLiteral("BT.709 (sRGB-Farben)");
            break;
        case 5:
        case 6:
            gamut = QStringLiteral("BT.601");
            break;
        case 9:
            gamut = QStringLiteral("BT.2020");
            break;
        case 11:
            gamut = QStringLiteral("DCI-P3");
            break;
        case 12:
            gamut = QStringLiteral("Display P3");
            break;
        default:
            return {};
    }
    switch (transfer) {
        case 1:
        case 6:
        case 14:
        case 15:
            return gamut + QStringLiteral(", BT.709-Kurve");
        case 8:
            return gamut + QStringLiteral(", linear");
        case 13:
            return gamut + QStringLiteral(", sRGB-Kurve");
        case 16:
            return gamut + QStringLiteral(", PQ (HDR)");
        case 18:
            return gamut + QStringLiteral(", HLG (HDR)");
        default:
            return gamut;
    }
}

QString formatName(const QString& format, std::optional<double> frames,
                   std::optional<double> durationMs) {
    // A single frame or an unknown count is no animation, so the duration is not mentioned either.
    if (format.isEmpty() || !frames || *frames <= 1) return format;
    QString details =
        QStringLiteral("animiert, ") + germanNumber(*frames) + QStringLiteral(" Bilder");
    if (durationMs && *durationMs > 0)
        details += QStringLiteral(", ") + trimmed(*durationMs / 1000, 1) + QStringLiteral(" s");
    return format + QStringLiteral(" (") + details + u')';
}

QString rating(double stars) {
    if (stars < 0) return QStringLiteral("abgelehnt");
    // Half a star is the least that rounds up to 1, so "0 von 5" cannot appear.
    if (stars < 0.5 || stars > 5) return {};
    return germanNumber(std::round(stars)) + QStringLiteral(" von 5");
}

}  // namespace quorvane::properties
