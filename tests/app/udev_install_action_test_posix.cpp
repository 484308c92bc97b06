// Install Driver on Linux as the dialog program composes it: what became of the install shows in
// the log box, in the log box's line ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "app/udev_install_action_posix.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// Hands the first text the log box is given to the test.
class FirstTextWindow final : public ui::Window {
  public:
    // Only the first text is kept, because a promise takes one value and throws on a second. The
    // lock covers the flag and the promise together, so that two threads cannot both find it
    // unset.
    void SetLogText(const CString& strText) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bShown) m_shown.set_value(strText.str());
        m_bShown = true;
    }
    void FocusLog() override {}
    void ScrollLogToEnd() override {}
    void EnableButton(ui::Button, bool) override {}

    // To be called once: a promise hands out its future a single time and throws after that.
    std::future<std::string> Shown() { return m_shown.get_future(); }

  private:
    std::mutex m_lock;
    bool m_bShown = false;
    std::promise<std::string> m_shown;
};

struct ReportCase {
    const char* name;
    bool bRuleInPlace;
    const char* shown;  // with ROOT for the scratch root
    // Without this, GoogleTest would print a failing parameter as raw bytes.
    friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

class UdevInstallActionTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(UdevInstallActionTest, WhatBecameOfTheInstallShowsInTheLogBox) {
    const ReportCase& c = GetParam();
    // The process id keeps cases that run side by side out of each other's folder.
    const fs::path root =
        fs::path(TAVIK_SCRATCH_DIR) / ("install-action-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path rule = root / "lib/udev/rules.d" / std::string(driver::UdevRuleName());
    fs::create_directories(rule.parent_path());
    // The file gets the driver's own name and text, so this case finds exactly the rule an install
    // would want. In the other case only the empty rules folder is there.
    if (c.bRuleInPlace) std::ofstream(rule, std::ios::binary) << driver::UdevRuleText();
    // A portable folder that holds the dialog alone: no tavik-recovery-cli for pkexec.
    const driver::UdevSystem system{root, false, root / "opt/tavik-recovery-cli", geteuid(),
                                    [](const std::vector<std::string>&) {
                                        return driver::ProgramEnd{-1, "never run"};
                                    }};

    auto window = std::make_shared<FirstTextWindow>();
    std::future<std::string> shown = window->Shown();
    const auto state = std::make_shared<ui::RunState>(window, ui::RunServices{});
    // The action takes the run state and reports through its window, so the test waits on the
    // future instead of reading a result here.
    app::UdevInstallAction(system)(state);
    // This must end the test on a timeout, since get() below would block without limit.
    ASSERT_EQ(shown.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "waited a minute for the install's outcome in the log box";
    std::string expected = c.shown;
    // Puts the real root in for each ROOT, two of them in the second case. The search starts from
    // the front each time, so the scratch path must not hold ROOT itself.
    for (std::size_t at; (at = expected.find("ROOT")) != std::string::npos;)
        expected.replace(at, 4, root.string());
    EXPECT_EQ(shown.get(), expected);
    // The text went to the window alone; the log that the state keeps for a run stays empty.
    EXPECT_EQ(state->GetLog(), "") << "the outcome belongs to no run";
    fs::remove_all(root);
}

// The case names become part of the test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reports, UdevInstallActionTest,
    ::testing::Values(
        ReportCase{"in_place", true,
                   "The udev rule is in place already "
                   "(ROOT/lib/udev/rules.d/70-tavik-recovery.rules); nothing was changed."},
        ReportCase{"no_runner_beside_the_dialog", false,
                   "The udev rule was not installed: there is no ROOT/opt/tavik-recovery-cli (it "
                   "comes with tavik-recovery; put it there). To install the rule, run this "
                   "command as root:\r\n  sudo ROOT/opt/tavik-recovery-cli --install-udev-rule"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
