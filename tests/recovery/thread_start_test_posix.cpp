// Start on the real clock when the system has no thread to give: the address space is capped
// so that no new thread stack fits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "recovery/recovery_sequence.h"
#include "tests/support/fakes.h"

namespace {

using testing_support::EventLog;
using testing_support::RecordingSound;
using testing_support::RecordingWindow;
using testing_support::ScriptedRunner;

// Caps the address space at its present size and a little more: small allocations still fit,
// a thread stack does not.
void CapAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    unsigned long nPages = 0;
    statm >> nPages;
    const rlim_t nBytes = nPages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20);
    const rlimit limit{nBytes, nBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
}

TEST(ThreadStartTest, StartWithoutAThreadToSpareLeavesExitTheOnlyUsableButton) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own mappings do not bear an address-space cap";
#endif
    // A fresh process: a forked one could reuse a stack that an earlier test's thread left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto events = std::make_shared<EventLog>();
            auto window = std::make_shared<RecordingWindow>(events);
            auto clock = platform::MakeSystemClock();
            auto runner = std::make_shared<ScriptedRunner>(
                events, *clock, [](const std::string&, int) { return ScriptedRunner::Answer{}; });
            auto state = std::make_shared<ui::RunState>(
                window, ui::RunServices{clock, std::make_shared<RecordingSound>(events), runner});
            CapAddressSpace();
            const bool started = recovery::StartRun(state);
            const bool onlyExit = !window->Enabled(ui::Button::Start) &&
                                  !window->Enabled(ui::Button::Driver) &&
                                  window->Enabled(ui::Button::Exit);
            std::_Exit(!started && onlyExit && state.use_count() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
