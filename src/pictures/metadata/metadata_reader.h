#pragma once
// Reads what a picture file says about itself (its EXIF, XMP and IPTC metadata, its format, bit
// depth and colour description) into plain values. It parses outside input: only the decoding
// worker calls it (and the fuzz target), and only its PictureFacts go back to the program.

#include <QIODevice>

#include "pictures/metadata/picture_facts.h"

namespace quorvane::pictures {

// Loads what the metadata parser loads on first use, and quiets its messages. Called once in
// the worker before it locks itself down.
void prepareMetadata();

// The facts of the file on `device`, read from its start. What cannot be read is left out;
// never throws for the file's content.
PictureFacts readFacts(QIODevice& device);

// The same on the file's bytes (device: for the ICC profile through the format's backend, or
// null).
PictureFacts readFacts(QByteArrayView file, QIODevice* device);

}  // namespace quorvane::pictures
