#pragma once
// The rows of the properties window from plain values: what the file system tells of the file,
// what the worker read from it, and the picture's upright size. Groups in their order (Datei,
// Bild, Aufnahme, Ort), rows without a value left out.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <vector>

#include "pictures/metadata/picture_facts.h"

namespace quorvane::properties {

struct FileFacts {
    QString name, folder;
    qint64 bytes = -1;  // -1: not known
    QDateTime modified;
};

struct Row {
    QString group, label, value;
    bool operator==(const Row&) const = default;
};

std::vector<Row> propertyRows(const FileFacts& file, const pictures::PictureFacts& picture,
                              QSize size);

// Every row as a "Label: Wert" line, each ended by a line break.
QString copiedText(const std::vector<Row>& rows);

}  // namespace quorvane::properties
