/*
 * Turns a picture file's bytes into one PictureFacts record. findBlocks() locates the metadata,
 * exiv2 decodes the EXIF, XMP and IPTC blocks, and lcms2 names the ICC profile that the format's
 * backend extracts. The order of the blocks sets their rank: EXIF assigns its texts outright, then
 * XMP and after it IPTC fill only what is still empty. Each block is decoded in a try of its own,
 * so the helpers let exiv2's exceptions pass up to readFacts(). The overload on a device supplies
 * the bytes, by mapping or reading, and keeps them alive until the record is complete.
 */
#include "pictures/metadata/metadata_reader.h"

#include <lcms2.h>

#include <QFile>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string>

#include "pictures/core/backends.h"
#include "pictures/core/library_log.h"
#include "pictures/metadata/metadata_blocks.h"
#include "platform/errors.h"

namespace quorvane::pictures {

namespace {

// Metadata blocks larger than this are no camera's: left out rather than parsed.
constexpr qsizetype kMaxExifBytes = 8 << 20;
constexpr qsizetype kMaxIptcBytes = 1 << 20;

// exiv2 reports what it skips in a hostile block: to the library log, never the terminal.
void toLog(int, const char* message) { logLibrary("exiv2", message); }

// A missing key and a tag without values both give an empty text, which is what lets fill() put
// another block's value there later.
QString text(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return {};
    return plainText(QString::fromStdString(it->toString()));
}

// One component of a tag, counted from 0: a GPS latitude has three, most other tags are asked for
// their first. An index past the tag's count gives none.
std::optional<double> number(const Exiv2::ExifData& exif, const char* key, long index = 0) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() <= index) return {};
    const Exiv2::TypeId type = it->typeId();
    if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
        const Exiv2::Rational r = it->toRational(index);
        // A rational is divided as doubles, so an exposure of 1/200 gives 0.005 rather than 0. A
        // zero denominator, which some files use for "unknown", counts as no value.
        if (r.second == 0) return {};
        return double(r.first) / r.second;
    }
    const double value = double(it->toLong(index));
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// A GPS coordinate from its degrees, minutes and seconds and its reference ("S" and "W" are
// negative).
std::optional<double> coordinate(const Exiv2::ExifData& exif, const char* key, const char* ref) {
    const auto degrees = number(exif, key, 0), minutes = number(exif, key, 1),
               seconds = number(exif, key, 2);
    // All three parts are required; a coordinate with fewer is dropped rather than taken as
    // rounded.
    if (!degrees || !minutes || !seconds) return {};
    // For example 48, 30 and 36 give 48 + 30/60 + 36/3600 = 48.51, and with the reference "S"
    // -48.51. A missing reference leaves the value positive.
    const double value = *degrees + *minutes / 60 + *seconds / 3600;
    const QString reference = text(exif, ref);
    if (std::abs(value) > 180) return {};
    return reference == u"S" || reference == u"W" ? -value : value;
}

// Runs before fromXmp() and fromIptc(), and overwrites the fields it reads without looking at
// them. The bit depth is the exception: what the container told stands.
void fromExif(const Exiv2::ExifData& exif, PictureFacts& f) {
    f.make = text(exif, "Exif.Image.Make");
    f.model = text(exif, "Exif.Image.Model");
    f.lens = text(exif, "Exif.Photo.LensModel");
    f.dateTaken = text(exif, "Exif.Photo.DateTimeOriginal");
    // The original's date is preferred; the image's general date only stands in when that is
    // missing.
    if (f.dateTaken.isEmpty()) f.dateTaken = text(exif, "Exif.Image.DateTime");
    f.dateOffset = text(exif, "Exif.Photo.OffsetTimeOriginal");
    f.artist = text(exif, "Exif.Image.Artist");
    f.copyright = text(exif, "Exif.Image.Copyright");
    f.description = text(exif, "Exif.Image.ImageDescription");
    f.orientation = number(exif, "Exif.Image.Orientation");
    f.exposureSeconds = number(exif, "Exif.Photo.ExposureTime");
    f.fNumber = number(exif, "Exif.Photo.FNumber");
    f.iso = number(exif, "Exif.Photo.ISOSpeedRatings");
    f.focalMm = number(exif, "Exif.Photo.FocalLength");
    f.focal35Mm = number(exif, "Exif.Photo.FocalLengthIn35mmFilm");
    f.flash = number(exif, "Exif.Photo.Flash");
    f.exposureBias = number(exif, "Exif.Photo.ExposureBiasValue");
    f.rating = number(exif, "Exif.Image.Rating");
    f.latitude = coordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef");
    f.longitude = coordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef");
    // Half a position is of no use: unless both coordinates were read, both are cleared and the
    // altitude is not looked up.
    if (f.latitude && f.longitude) {
        f.altitude = number(exif, "Exif.GPSInfo.GPSAltitude");
        // EXIF stores the altitude without a sign, and a reference of 1 means below sea level: 12
        // with reference 1 becomes -12. A missing reference compares unequal to 1.0 and leaves the
        // altitude as it is.
        if (f.altitude && number(exif, "Exif.GPSInfo.GPSAltitudeRef") == 1.0)
            f.altitude = -*f.altitude;
    } else {
        f.latitude.reset();
        f.longitude.reset();
    }
    // The tag holds one value per channel, such as 8, 8, 8; the first stands for all of them.
    if (!f.bitsPerChannel) f.bitsPerChannel = number(exif, "Exif.Image.BitsPerSample");
}

// An XMP property's text: the default language of a language alternative, the first item of a
// list, or the value itself.
QString xmpText(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end() || it->count() == 0) return {};
    if (it->typeId() == Exiv2::langAlt) {
        // A value of another class would make this cast throw std::bad_cast, which costs only the
        // XMP facts, as readFacts() catches it.
        const auto& alternatives = dynamic_cast<const Exiv2::LangAltValue&>(it->value()).value_;
        const auto preferred = alternatives.find("x-default");
        // Without a default language the first entry in the map's order is taken. An empty map
        // leaves chosen at the end, so it must be tested before it is read.
        const auto chosen = preferred != alternatives.end() ? preferred : alternatives.begin();
        return chosen == alternatives.end() ? QString()
                                            : plainText(QString::fromStdString(chosen->second));
    }
    return plainText(QString::fromStdString(it->toString(0)));
}

// An empty value changes nothing, so the next block can still supply the field.
void fill(QString& field, const QString& value) {
    if (field.isEmpty()) field = value;
}

void fromXmp(const Exiv2::XmpData& xmp, PictureFacts& f) {
    fill(f.title, xmpText(xmp, "Xmp.dc.title"));
    fill(f.description, xmpText(xmp, "Xmp.dc.description"));
    fill(f.artist, xmpText(xmp, "Xmp.dc.creator"));
    fill(f.copyright, xmpText(xmp, "Xmp.dc.rights"));
    fill(f.make, xmpText(xmp, "Xmp.tiff.Make"));
    fill(f.model, xmpText(xmp, "Xmp.tiff.Model"));
    // A rating from EXIF stands even when it is 0, since the optional then holds a value.
    if (!f.rating) {
        bool ok = false;
        const double rating = xmpText(xmp, "Xmp.xmp.Rating").toDouble(&ok);
        if (ok && std::isfinite(rating)) f.rating = rating;
    }
}

QString iptcText(const Exiv2::IptcData& iptc, const char* key) {
    const auto it = iptc.findKey(Exiv2::IptcKey(key));
    if (it == iptc.end()) return {};
    return plainText(QString::fromStdString(it->toString()));
}

// Finds the IPTC record within Photoshop's resource blocks and decodes it. Being last, it only
// fills texts that neither EXIF nor XMP gave.
void fromIptc(QByteArrayView block, PictureFacts& f) {
    const auto* data = reinterpret_cast<const Exiv2::byte*>(block.data());
    const Exiv2::byte* record = nullptr;
    uint32_t headerSize = 0, size = 0;
    // record is set to the start of the resource, its header included; the IPTC data begin
    // headerSize bytes further on. The sizes are read from the block itself, so the end they give
    // is compared with the block's end before decoding.
    if (Exiv2::Photoshop::locateIptcIrb(data, long(block.size()), &record, &headerSize, &size) !=
            0 ||
        !record || record + headerSize + size > data + block.size())
        return;
    Exiv2::IptcData iptc;
    if (Exiv2::IptcParser::decode(iptc, record + headerSize, size) != 0) return;
    fill(f.title, iptcText(iptc, "Iptc.Application2.ObjectName"));
    fill(f.description, iptcText(iptc, "Iptc.Application2.Caption"));
    fill(f.artist, iptcText(iptc, "Iptc.Application2.Byline"));
    fill(f.copyright, iptcText(iptc, "Iptc.Application2.Copyright"));
}

QString profileDescription(const QByteArray& icc) {
    if (icc.isEmpty()) return {};
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile) return {};
    // One element more than the longest text, so that the terminator written below at index 256
    // always has room.
    wchar_t buffer[PictureFacts::kMaxTextChars + 1] = {};
    const cmsUInt32Number got =
        cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer, sizeof buffer);
    // Closed before the result is examined, so that both ways out release the profile; the
    // description is already in buffer.
    cmsCloseProfile(profile);
    if (got == 0) return {};
    buffer[PictureFacts::kMaxTextChars] = 0;
    return plainText(QString::fromWCharArray(buffer));
}

// The ICC profile through the format's backend, as the loader reads it for the colours.
QString colourProfile(QIODevice& device) {
    try {
        if (!device.seek(0)) return {};
        const QByteArray head = device.read(64);
        // The first backend that recognises the head decides: no other is tried, even if its
        // header carries no profile.
        for (const Backend* backend : backends()) {
            if (!backend->recognises(head)) continue;
            // Reading the head moved the device, and readHeader() is to start at the file's
            // beginning.
            if (!device.seek(0)) return {};
            return profileDescription(backend->readHeader(device).iccProfile);
        }
    } catch (const VbError&) {
    } catch (const std::exception&) {
    }
    // No matching backend or a header that throws gives an empty description, and the facts
    // gathered before stay.
    return {};
}

}  // namespace

void prepareMetadata() {
    static std::once_flag once;
    // readFacts() calls this every time, so only the first call does the work. The log level is
    // fixed then too: switching the log on later does not raise it.
    std::call_once(once, [] {
        // exiv2 formats its messages only at the levels it is set to: none while the log is off.
        Exiv2::LogMsg::setHandler(toLog);
        Exiv2::LogMsg::setLevel(libraryLog().isInfoEnabled() ? Exiv2::LogMsg::warn
                                                             : Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

PictureFacts readFacts(QByteArrayView file, QIODevice* device) {
    prepareMetadata();
    PictureFacts facts;
    // The views in blocks point into file or into blocks itself, so both must outlive the decoding
    // below.
    MetadataBlocks blocks = findBlocks(file);
    facts.format = QString::fromLatin1(blocks.format);
    if (blocks.bitsPerChannel) facts.bitsPerChannel = *blocks.bitsPerChannel;
    if (blocks.nclxPrimaries) facts.nclxPrimaries = *blocks.nclxPrimaries;
    if (blocks.nclxTransfer) facts.nclxTransfer = *blocks.nclxTransfer;
    if (blocks.frames) facts.frames = *blocks.frames;
    if (blocks.durationMs) facts.durationMs = *blocks.durationMs;
    facts.thumbUri = plainText(QString::fromUtf8(blocks.thumbUri), PictureFacts::kMaxThumbChars);
    facts.thumbMTime =
        plainText(QString::fromUtf8(blocks.thumbMTime), PictureFacts::kMaxThumbChars);
    // Each block on its own: one that throws leaves the others' facts.
    if (!blocks.exif.isEmpty() && (blocks.wholeFileIsTiff || blocks.exif.size() <= kMaxExifBytes)) {
        // A TIFF is exempt from the size limit because its block is the whole file, pixels
        // included.
        try {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif,
                                      reinterpret_cast<const Exiv2::byte*>(blocks.exif.data()),
                                      uint32_t(blocks.exif.size()));
            fromExif(exif, facts);
        } catch (const std::exception&) {
        }
    }
    if (!blocks.xmp.isEmpty() && blocks.xmp.size() <= kMaxXmpBytes) {
        try {
            Exiv2::XmpData xmp;
            const std::string packet(blocks.xmp.data(), size_t(blocks.xmp.size()));
            // A packet the parser rejects is passed over whole, so nothing from a partly read one
            // gets in.
            if (Exiv2::XmpParser::decode(xmp, packet) == 0) fromXmp(xmp, facts);
        } catch (const std::exception&) {
        }
    }
    if (!blocks.iptc.isEmpty() && blocks.iptc.size() <= kMaxIptcBytes) {
        try {
            fromIptc(blocks.iptc, facts);
        } catch (const std::exception&) {
        }
    }
    // This moves the device, which no longer matters: the bytes decoded above come from file.
    if (device) facts.colourProfile = colourProfile(*device);
    return facts;
}

PictureFacts readFacts(QIODevice& device) {
    // A file is mapped, not read: the metadata sits in a few of its pages.
    if (auto* file = qobject_cast<QFile*>(&device); file && file->size() > 0) {
        // If mapping fails, the file is read like any other device below.
        if (uchar* map = file->map(0, file->size())) {
            PictureFacts facts = readFacts(
                QByteArrayView(reinterpret_cast<const char*>(map), file->size()), &device);
            // The facts own their texts and numbers, so nothing in them refers to the mapping once
            // it is gone.
            file->unmap(map);
            return facts;
        }
    }
    if (!device.seek(0)) return {};
    const QByteArray bytes = device.readAll();
    return readFacts(bytes, &device);
}

}  // namespace quorvane::pictures
