#include "pictures/core/backends.h"

namespace quorvane::pictures {

const std::vector<const Backend*>& backends() {
    static const std::vector<const Backend*> all = [] {
        std::vector<const Backend*> list = {&jpegBackend(), &pngBackend(),  &bmpBackend(),
                                            &tiffBackend(), &webpBackend(), &gifBackend(),
                                            &avifBackend(), &heifBackend(), &jxlBackend(),
                                            &qoiBackend(),  &exrBackend()};
        for (const Backend* backend : list) backend->prepare();
        return list;
    }();
    return all;
}

}  // namespace quorvane::pictures
