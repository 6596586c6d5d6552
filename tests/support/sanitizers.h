#pragma once
// Whether this build runs under AddressSanitizer. Its shadow memory and its quarantine of freed
// blocks make a process's resident memory no measure of what the code itself takes, so memory
// figures are checked in the normal build only; the sanitizer build checks for leaks instead.

#include "pictures/worker/sanitizer.h"

namespace quorvane::testing {

using quorvane::kAddressSanitizer;

}  // namespace quorvane::testing
