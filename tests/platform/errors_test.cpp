/*
 * Checks what becomes of a raised VbError under each wrapper: its statement is skipped, a failing
 * condition counts as true, the handler ends and reports the error, or it stops before the event
 * loop.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

TEST(ErrorPatterns, ErrorsIgnoredSkipsTheFailingStatementAndRunsTheNext) {
    QStringList ran;
    ErrorsIgnored ignored;
    ignored([&] { ran << "one"; });
    ignored([&] {
        raise(err::kInvalidPicture);
        ran << "never";
    });
    ignored([&] { ran << "three"; });
    EXPECT_EQ(ran, (QStringList{"one", "three"}));
}

TEST(ErrorPatterns, AFailingTestCountsAsTrueSoWhatItGuardsRuns) {
    ErrorsIgnored ignored;
    // The return type is spelled out because the body only raises and has no return to deduce bool
    // from.
    EXPECT_TRUE(ignored.test([]() -> bool { raise(err::kOverflow); }));
    EXPECT_FALSE(ignored.test([] { return false; }));
}

TEST(ErrorPatterns, ErrorsEndTheHandlerAtTheFirstFailure) {
    QStringList ran;
    int number = 0;
    errorsEndHandler(
        [&] {
            ran << "before";
            raise(err::kDialogCancelled);
            ran << "after";
        },
        [&](const VbError& error) { number = error.number(); });
    EXPECT_EQ(ran, QStringList{"before"});
    // The literal pins the value of kDialogCancelled.
    EXPECT_EQ(number, 32755);
}

TEST(ErrorPatterns, AFailureReachingTheEventLoopIsReportedNotThrown) {
    auto handler = guarded([] { raise(err::kFileNotFound); });
    EXPECT_NO_THROW(handler());
}

}  // namespace
}  // namespace quorvane
