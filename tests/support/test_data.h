#pragma once
// The external picture suites: $QUORVANE_TESTDATA, by default ../shared/testdata beside the
// repository. Tests over them skip, saying where they looked, when a suite is absent.
#include <QString>

namespace quorvane::testing {

inline QString testDataDir() {
    return qEnvironmentVariableIsSet("QUORVANE_TESTDATA")
               ? qEnvironmentVariable("QUORVANE_TESTDATA")
               : QStringLiteral(QUORVANE_TESTDATA_DIR);
}

}  // namespace quorvane::testing
