/*
 * Turns a folder into an ordered list of picture names in one pass over its entries. The filter
 * files each mask's suffix under its last extension, so a name is compared only with suffixes
 * sharing its ending. list() asks the filter before any stat, gathers the names that pass, and has
 * NaturalOrder sort and decode them together.
 */
#include "viewer/browse/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

#include "platform/file_names.h"

namespace quorvane::folder_listing {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool endsWithNoCase(std::string_view name, const std::string& suffix) {
    // The name must be longer than the suffix, so a file named by the suffix alone does not match.
    return name.size() > suffix.size() && strncasecmp(name.data() + name.size() - suffix.size(),
                                                      suffix.data(), suffix.size()) == 0;
}

}  // namespace

NameFilter::NameFilter(const QStringList& masks) {
    for (const QString& mask : masks) {
        if (!mask.startsWith(QLatin1String("*.")) || mask.size() < 3) continue;
        // Dropping only the star keeps the leading dot: "*.svg.gz" becomes ".svg.gz", filed under
        // "gz".
        const std::string suffix = lower(QFile::encodeName(mask.mid(1)).toStdString());
        if (suffix.find_first_of("*?[") != std::string::npos) continue;
        byLastExtension_[suffix.substr(suffix.rfind('.') + 1)].push_back(suffix);
    }
}

bool NameFilter::matches(std::string_view name) const {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const auto found = byLastExtension_.find(lower(name.substr(dot + 1)));
    if (found == byLastExtension_.end()) return false;
    for (const std::string& suffix : found->second)
        if (endsWithNoCase(name, suffix)) return true;
    return false;
}

Listing list(const QString& folder, const NameFilter& filter) {
    Listing listing;
    listing.folder = folder;
    const int fd =
        open(file_names::toLocalBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return listing;
    // From here the stream owns fd, and closedir() closes both; fd needs its own close only when
    // fdopendir() fails.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return listing;
    }
    listing.readable = true;
    // The names go into one buffer first; only the pictures' become strings, in their order.
    std::string buffer;
    std::vector<std::pair<size_t, size_t>> places;  // offset and length in buffer
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.front() == '.' || !filter.matches(name)) continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Flag 0 follows links, so a link to a regular file counts, while a dangling one or
            // one to a folder is left out.
            struct stat info {};
            regular = fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (!regular) continue;
        // Offsets stay right when the growing buffer moves, where views would dangle; the views
        // are made once it is complete. "a.jpg" and "b10.png" give (0, 5) and (5, 7).
        places.emplace_back(buffer.size(), name.size());
        buffer += name;
    }
    closedir(dir);
    std::vector<std::string_view> names;
    names.reserve(places.size());
    for (const auto& [offset, length] : places) names.emplace_back(buffer.data() + offset, length);
    listing.names = NaturalOrder().sorted(names);
    return listing;
}

}  // namespace quorvane::folder_listing
