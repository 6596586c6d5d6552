/*
 * Loads fontconfig's configuration, turns off its rescans, then collects the font directories it
 * lists. A failure to load or list gives an empty vector.
 */
#include "pictures/worker/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace quorvane::font_folders {

std::vector<std::string> prepare() {
    std::vector<std::string> folders;
    if (!FcInit()) return folders;
    FcConfig* config = FcConfigGetCurrent();
    // No rescan of the settings and font folders while the worker runs.
    FcConfigSetRescanInterval(config, 0);
    FcStrList* dirs = FcConfigGetFontDirs(config);
    if (!dirs) return folders;
    while (const FcChar8* dir = FcStrListNext(dirs)) {
        // Copied, because the list owns the string and FcStrListDone() frees it.
        const std::string folder(reinterpret_cast<const char*>(dir));
        // Relative paths are dropped; /a, /b, /a gives /a, /b.
        if (!folder.empty() && folder.front() == '/' &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    FcStrListDone(dirs);
    return folders;
}

}  // namespace quorvane::font_folders
