/*
 * Prints an error's number and its UTF-8 description to stderr.
 */
#include "platform/errors.h"

#include <cstdio>

namespace quorvane {

void reportUnhandled(const VbError& error) {
    std::fprintf(stderr, "quorvane: unhandled error %d: %s\n", error.number(), error.what());
}

}  // namespace quorvane
