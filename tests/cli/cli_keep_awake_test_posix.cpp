// The computer kept awake while a run writes, against a logind of dbusmock's on a private
// system bus: the inhibitor is taken at "Connected", held through the writes, and let go of at
// the run's end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/stalled_run_posix.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/wait_until.h"

namespace {

using testing_support::Child;
using testing_support::StalledRun;

// A bus of this test's own in the system bus's place, and a logind on it.
class MockLogind {
  public:
    MockLogind() {
        if (!std::filesystem::exists("/usr/bin/dbus-daemon") ||
            !std::filesystem::exists("/usr/lib/python3/dist-packages/dbusmock")) {
            return;
        }
        m_bus = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                     "--print-address=1"});
        if (!m_bus->ReadUntil("\n")) return;
        const std::string& printed = m_bus->Output();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", printed.substr(0, printed.find('\n')).c_str(), 1);
        m_logind = std::make_unique<Child>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"});
        m_ready = testing_support::WaitUntil(
            [] { return testing_support::RunChild(ListCommand()).status == 0; },
            "the mock logind on the private bus");
    }
    ~MockLogind() { unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    bool Ready() const { return m_ready; }
    // The inhibitors logind holds now, as dbus-send prints them.
    static std::string Inhibitors() { return testing_support::RunChild(ListCommand()).output; }

  private:
    static std::vector<std::string> ListCommand() {
        return {"/usr/bin/dbus-send", "--system", "--print-reply",
                "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                "org.freedesktop.login1.Manager.ListInhibitors"};
    }
    std::unique_ptr<Child> m_bus;
    std::unique_ptr<Child> m_logind;
    bool m_ready = false;
};

bool Holds(const std::string& inhibitors) {
    return inhibitors.find("\"sleep:shutdown:idle\"") != std::string::npos &&
           inhibitors.find("\"tavik-recovery\"") != std::string::npos &&
           inhibitors.find("\"recovering a Tavik QM\"") != std::string::npos &&
           inhibitors.find("\"block\"") != std::string::npos;
}

struct HoldCase {
    const char* name;
    std::string scenario;  // holds the run at one command
    std::string heldAt;    // the command the run is held at
    bool bAwake;           // whether the computer is kept awake there
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class KeepAwakeTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(KeepAwakeTest, FromConnectedToTheRunsEnd) {
    const MockLogind logind;
    if (!logind.Ready()) GTEST_SKIP() << "needs dbus-daemon and python3-dbusmock";
    ASSERT_FALSE(Holds(MockLogind::Inhibitors()));

    StalledRun run(std::string("keep-awake-") + GetParam().name, GetParam().scenario);
    Child cli({"./tavik-recovery-cli", "--wait", "60"});
    ASSERT_TRUE(run.calls.WaitFor(GetParam().heldAt));
    EXPECT_EQ(Holds(MockLogind::Inhibitors()), GetParam().bAwake) << MockLogind::Inhibitors();

    run.holds.Open();
    // A held write ends the run as a stalled one does; the run's end is all that counts here.
    cli.Finish();
    // logind drops an inhibitor once its descriptor closes, which it learns on its own time.
    EXPECT_TRUE(testing_support::WaitUntil([] { return !Holds(MockLogind::Inhibitors()); },
                                           "logind to let go of the inhibitor"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeepAwakeTest,
    ::testing::Values(HoldCase{"waiting_for_the_device", "hang devices 0.01\n", "devices", false},
                      HoldCase{"writing_the_kernel", "hang kernel 0.01\n", "flash kernel", true}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
