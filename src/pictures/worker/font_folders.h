#pragma once
// The folders of the system's fonts, for a decoding worker that draws text (SVG) to read after
// its lock-down. Fontconfig reads its settings and caches here, once, before the lock-down,
// and is told never to look at them again: afterwards only the font files themselves are opened.

#include <string>
#include <vector>

namespace quorvane::font_folders {

// Loads fontconfig's settings and caches and gives the folders its fonts lie in (absolute
// paths, each once); empty when fontconfig cannot load them.
std::vector<std::string> prepare();

}  // namespace quorvane::font_folders
