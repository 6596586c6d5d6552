#pragma once
// What a picture file says about itself beyond its pixels, as plain values: the record the
// decoding worker reads from the file's metadata and header and hands to the window process.
// Every text is cut to kMaxTextChars (a thumbnail's texts to kMaxThumbChars); pack() and unpack()
// carry it across the worker boundary, and unpack() takes only what fits the record, whatever the
// bytes hold.

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane::pictures {

struct PictureFacts {
    static constexpr int kMaxTextChars = 256;
    // The shared thumbnail cache's URIs are up to 2047 bytes; longer texts count as none.
    static constexpr int kMaxThumbChars = 2047;

    QString format;         // "JPEG", "PNG", ... as the format is called
    QString colourProfile;  // the embedded ICC profile's description
    QString make, model, lens;
    QString dateTaken;   // "YYYY:MM:DD HH:MM:SS" as EXIF writes it
    QString dateOffset;  // "+01:00", where the file names the offset of dateTaken
    QString artist, copyright, title, description;
    // A thumbnail PNG's Thumb::URI and Thumb::MTime texts, as the shared thumbnail cache writes
    // them: the original's URI and its modification time in decimal seconds.
    QString thumbUri, thumbMTime;

    std::optional<double> bitsPerChannel;
    std::optional<double> nclxPrimaries, nclxTransfer;  // ITU-T H.273 code points
    std::optional<double> orientation;                  // EXIF 1..8
    std::optional<double> exposureSeconds, fNumber, iso, focalMm, focal35Mm;
    std::optional<double> flash;  // EXIF's Flash bits; bit 0: fired
    std::optional<double> exposureBias;
    std::optional<double> latitude, longitude, altitude;  // degrees north and east, metres
    std::optional<double> rating;
    std::optional<double> frames, durationMs;  // animations only

    bool operator==(const PictureFacts&) const = default;
};

// The record as bytes, and back. unpack() of bytes that are no record gives an empty record (or
// the fields read before the bytes went wrong); a text is cut to its limit either way.
QByteArray pack(const PictureFacts& facts);
PictureFacts unpack(const QByteArray& bytes);

// The text cut to maxChars characters, without control characters, trimmed.
QString plainText(const QString& text, int maxChars = PictureFacts::kMaxTextChars);

// dateTaken as seconds since the epoch, the camera's clock taken as UTC; none when it is no date.
std::optional<qint64> takenSeconds(const QString& dateTaken);

}  // namespace quorvane::pictures
