#pragma once
// The error number a statement raises, for tests that expect a beep or message number.

#include <functional>

#include "platform/errors.h"

namespace quorvane::testing {

// The VbError number `statement` throws; 0 when it throws none.
inline int errorOf(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const VbError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace quorvane::testing
