#pragma once
// What a picture file's first bytes tell without decoding it: when a JPEG photo was taken (its
// EXIF DateTimeOriginal), and a PNG's Thumb::URI and Thumb::MTime texts, which the freedesktop
// shared thumbnail cache writes into its thumbnails. Read in the decoding workers.

#include <QByteArrayView>
#include <QString>

namespace quorvane {

struct FileFacts {
    qint64 taken = -1;   // seconds since the epoch as the camera's clock read; -1: not known
    QString thumbUri;    // empty when there is none
    QString thumbMTime;  // as written: the original's modification time in decimal seconds
};

namespace file_facts {

// The bytes read from a file's start for its facts.
constexpr qsizetype kHeadBytes = 128 * 1024;
// The longest texts kept; longer ones count as none.
constexpr qsizetype kMaxUriBytes = 2047;
constexpr qsizetype kMaxMTimeBytes = 31;

// Parses the facts of the file whose first bytes are head.
FileFacts read(QByteArrayView head);

}  // namespace file_facts
}  // namespace quorvane
