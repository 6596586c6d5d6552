#pragma once
// The pictures of one folder, read from its directory entries alone: names and entry types, with
// a stat only where the type is unknown or the entry is a link (links are followed). Hidden files
// are left out, and a file counts as a picture when its name ends in one of the loader's masks,
// in any case. The result is in natural order: case-insensitive, digit runs compared as numbers,
// letters as German collation orders them.

#include <QString>
#include <QStringList>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/browse/natural_order.h"

namespace quorvane::folder_listing {

// Tells picture names by masks such as "*.jpg" or "*.svg.gz"; other masks are ignored.
class NameFilter {
public:
    explicit NameFilter(const QStringList& masks);
    bool matches(std::string_view name) const;

private:
    // The text after a name's last dot, in lower case, to the whole suffixes ending in it.
    std::unordered_map<std::string, std::vector<std::string>> byLastExtension_;
};

struct Listing {
    QString folder;
    bool readable = false;  // false when the folder could not be opened; names is then empty
    QStringList names;      // file names in natural order
};

// Reads folder and orders its pictures. Runs on any thread.
Listing list(const QString& folder, const NameFilter& filter);

}  // namespace quorvane::folder_listing
