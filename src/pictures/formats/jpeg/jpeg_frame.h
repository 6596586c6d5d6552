#pragma once
// The frame header of a JPEG file, read by walking its markers up to the first scan. The picture
// loader uses it to know, before decoding, how much memory libjpeg will take: a file with more
// than one scan (progressive, or components in separate scans) has every DCT coefficient of the
// picture kept in memory while it decodes, whatever size it is decoded at.

#include <QIODevice>
#include <QList>
#include <optional>

namespace quorvane {

struct JpegFrame {
    struct Component {
        int h = 1;  // sampling factors
        int v = 1;
    };
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool multiScan = false;   // decoded in buffered mode: all coefficients kept
    bool iccProfile = false;  // an ICC profile is embedded before the frame
    QList<Component> components;

    // The bytes libjpeg allocates for the coefficients of the whole picture: 64 coefficients
    // of 2 bytes for every block of every component, rounded up to whole MCUs.
    qint64 coefficientBytes() const;
};

// Reads the frame header from the start of a JPEG file. Gives nothing if the markers up to the
// first scan cannot be walked; the decoder then refuses the file itself.
std::optional<JpegFrame> readJpegFrame(QIODevice& device);

}  // namespace quorvane
