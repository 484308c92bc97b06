// Which status a single run or a bench session ends with.
#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace {

using cli::ExitStatusOf;
using cli::RunsEnded;

TEST(ExitStatusTest, AFailureComesFirstAndTheImagesSayWhy) {
    EXPECT_EQ(ExitStatusOf({.failed = 1, .notFlashed = 1, .transcriptsCut = 1}), cli::kExitFailed);
    EXPECT_EQ(ExitStatusOf({.failed = 2, .imagesFailed = true}), cli::kExitImagesNotVerified);
    // Images that failed their check fail every run: without a failed run they said nothing.
    EXPECT_EQ(ExitStatusOf({.imagesFailed = true}), cli::kExitCompleted);
}

TEST(ExitStatusTest, ADeviceNotFlashedComesBeforeATranscriptCutShort) {
    EXPECT_EQ(ExitStatusOf({.notFlashed = 1, .transcriptsCut = 1}), cli::kExitNotFlashed);
    EXPECT_EQ(ExitStatusOf({.transcriptsCut = 2}), cli::kExitLogIncomplete);
    EXPECT_EQ(ExitStatusOf(RunsEnded{}), cli::kExitCompleted);
}

}  // namespace
