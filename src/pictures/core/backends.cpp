#include "pictures/core/backends.h"

namespace quorvane::pictures {

const std::vector<const Backend*>& backends() {
    static const std::vector<const Backend*> all = [] {
        // Camera RAW before TIFF: it claims only the TIFF files that hold raw data.
        std::vector<const Backend*> list = {
            &jpegBackend(), &pngBackend(), &bmpBackend(),  &rawBackend(),  &tiffBackend(),
            &webpBackend(), &gifBackend(), &avifBackend(), &heifBackend(), &jxlBackend(),
            &jp2Backend(),  &svgBackend(), &qoiBackend(),  &exrBackend()};
        for (const Backend* backend : list) backend->prepare();
        return list;
    }();
    return all;
}

}  // namespace quorvane::pictures
