#pragma once
// The media command language: text in, parsed command or status number out. Pure, no engine.
//
//   open ELEMENT type DEVICE alias NAME   ELEMENT is everything between "open " and the final
//                                         " type DEVICE alias NAME" clause, blanks included, so
//                                         no file name can add or change keywords
//   play NAME [from MS]
//   stop NAME
//   close NAME
//
// Keywords and aliases are matched without regard to case; the element is taken byte for byte.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace quorvane {

// Status numbers of the media command interface. 0 means the command was carried out; the
// others are the original platform's MCIERR_* values (MCIERR_BASE 256 plus an offset), as
// listed with the constants of its multimedia API.
namespace mcierr {
constexpr qint32 kBase = 256;
constexpr qint32 kUnrecognizedKeyword = kBase + 3;    // 259 MCIERR_UNRECOGNIZED_KEYWORD
constexpr qint32 kUnrecognizedCommand = kBase + 5;    // 261 MCIERR_UNRECOGNIZED_COMMAND
constexpr qint32 kInvalidDeviceName = kBase + 7;      // 263 MCIERR_INVALID_DEVICE_NAME
constexpr qint32 kCannotLoadDriver = kBase + 10;      // 266 MCIERR_CANNOT_LOAD_DRIVER
constexpr qint32 kMissingCommandString = kBase + 11;  // 267 MCIERR_MISSING_COMMAND_STRING
constexpr qint32 kBadInteger = kBase + 14;            // 270 MCIERR_BAD_INTEGER
constexpr qint32 kMissingParameter = kBase + 17;      // 273 MCIERR_MISSING_PARAMETER
constexpr qint32 kFileNotFound = kBase + 19;          // 275 MCIERR_FILE_NOT_FOUND
constexpr qint32 kInternal = kBase + 21;              // 277 MCIERR_INTERNAL
constexpr qint32 kDuplicateAlias = kBase + 33;        // 289 MCIERR_DUPLICATE_ALIAS
constexpr qint32 kMissingDeviceName = kBase + 36;     // 292 MCIERR_MISSING_DEVICE_NAME
constexpr qint32 kInvalidFile = kBase + 40;           // 296 MCIERR_INVALID_FILE
}  // namespace mcierr

struct MediaCommand {
    enum class Verb { Open, Play, Stop, Close };
    Verb verb = Verb::Open;
    QByteArray alias;              // lower-cased: aliases are matched without regard to case
    QByteArray element;            // open: the file path, exactly as sent
    QByteArray device;             // open: the device type, lower-cased
    std::optional<qint64> fromMs;  // play: the start position in milliseconds, if given

    bool operator==(const MediaCommand&) const = default;
};

struct ParsedMediaCommand {
    qint32 status = 0;  // 0: command is valid; otherwise an mcierr number
    MediaCommand command;
};

ParsedMediaCommand parseMediaCommand(const QByteArray& text);

}  // namespace quorvane
