#include "pictures/backend.h"
#include "pictures/gif_backend.h"
#include "pictures/tiff_backend.h"
#include "pictures/webp_backend.h"

namespace quorvane::pictures {

const std::vector<const Backend*>& backends() {
    static const std::vector<const Backend*> all = [] {
        std::vector<const Backend*> list = {&tiffBackend(), &webpBackend(), &gifBackend()};
        for (const Backend* backend : list) backend->prepare();
        return list;
    }();
    return all;
}

}  // namespace quorvane::pictures
