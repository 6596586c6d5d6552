#pragma once
// What a JPEG's markers up to its scan say about the coded data, for a file of one sequential,
// Huffman-coded scan of 8-bit samples that holds every component: its MCUs, the components'
// blocks and tables in them, the restart interval, and where the coded data starts. The row
// index follows the coded data with this, and a decode that starts in the middle of the
// picture rewrites the frame's height. Any other file (progressive, arithmetic coding, 12-bit
// samples, several scans, a table missing) has no layout here and decodes from the top.

#include <QIODevice>
#include <array>
#include <optional>
#include <vector>

#include "pictures/formats/jpeg/jpeg_huffman.h"

namespace quorvane::pictures {

struct JpegScanLayout {
    struct Component {
        int h = 1, v = 1;  // sampling factors: blocks across and down in one MCU
        int dcTable = 0, acTable = 0;
    };
    int width = 0, height = 0;
    std::vector<Component> components;        // in the scan's order
    std::array<HuffmanDefinition, 4> dc, ac;  // the tables as defined before the scan
    int restartInterval = 0;                  // MCUs between restart markers; 0: none
    int mcuWidth = 8, mcuHeight = 8;          // in pixels
    int mcusPerRow = 0, mcuRows = 0;
    qint64 heightAt = 0;   // where the frame header's 2-byte height is in the file
    qint64 dataStart = 0;  // where the coded data starts

    int blocksOf(const Component& c) const { return components.size() == 1 ? 1 : c.h * c.v; }
};

// Reads the layout from the device, from its start; nothing for a file it does not describe.
std::optional<JpegScanLayout> readScanLayout(QIODevice& device);

}  // namespace quorvane::pictures
