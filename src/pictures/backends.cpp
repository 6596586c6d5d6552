/*
 * Builds one shared list on the first call and runs prepare() on its entries before returning it.
 */
#include "pictures/backend.h"

namespace quorvane::pictures {

const std::vector<const Backend*>& backends() {
    static const std::vector<const Backend*> all = [] {
        std::vector<const Backend*> list = {};
        for (const Backend* backend : list) backend->prepare();
        return list;
    }();
    return all;
}

}  // namespace quorvane::pictures
