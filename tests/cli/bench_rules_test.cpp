// The service bench's rules, each on its own: which device in which port is taken, whose cue a
// device may stop, and how a given-up run lets go.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "cli/bench_ports.h"
#include "cli/bench_sound.h"
#include "cli/watched_runner.h"
#include "fastboot/fastboot_steps.h"
#include "tests/support/event_log.h"
#include "tests/support/fakes.h"

namespace {

using cli::BenchPorts;
using namespace std::chrono_literals;

// ---- ports --------------------------------------------------------------------------

using Ending = BenchPorts::Ending;

struct PortCase {
    const char* name;
    Ending ending;  // how the first run ended
    // After its end, one listing per entry: '+' the device listed, '-' not; each 1 s apart,
    // or 10 s where the entry is '_' (not listed either).
    const char* listings;
    bool takenAgain;  // the last listing starts a new run
    bool cameBack;
};

class BenchPortsTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(BenchPortsTest, TakesANewDeviceButNeverTheOneThatCompletedComingBack) {
    const PortCase& c = GetParam();
    BenchPorts ports;
    auto now = BenchPorts::Clock::time_point() + 1h;
    ASSERT_EQ(ports.Listing({"usb:1-1"}, now).taken, std::vector<std::string>{"usb:1-1"});
    EXPECT_TRUE(ports.InUse("usb:1-1"));
    // Under way, the port is its run's, listed or not.
    EXPECT_TRUE(ports.Listing({}, now += 1s).taken.empty());
    EXPECT_TRUE(ports.Listing({"usb:1-1"}, now += 1s).taken.empty());
    ports.Ended("usb:1-1", c.ending, now);
    EXPECT_FALSE(ports.InUse("usb:1-1"));
    BenchPorts::Seen seen;
    for (const char* listing = c.listings; *listing; ++listing) {
        now += *listing == '_' ? 10s : 1s;
        seen = ports.Listing(
            *listing == '+' ? std::vector<std::string>{"usb:1-1"} : std::vector<std::string>{},
            now);
    }
    EXPECT_EQ(!seen.taken.empty(), c.takenAgain);
    EXPECT_EQ(!seen.back.empty(), c.cameBack);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, BenchPortsTest,
    ::testing::Values(
        // Its system did not start: back in fastboot mode moments after its final reboot.
        PortCase{"completed_back_after_one_listing", Ending::kCompleted, "-+", false, true},
        PortCase{"completed_back_again_and_again", Ending::kCompleted, "-+-+-+-+", false, true},
        PortCase{"completed_back_and_still_listed", Ending::kCompleted, "-+++", false, true},
        PortCase{"completed_back_after_nine_seconds", Ending::kCompleted, "---------+", false,
                 true},
        // The port was empty from its final reboot on, however late the first listing came.
        PortCase{"completed_first_listed_late", Ending::kCompleted, "_+", true, false},
        PortCase{"completed_still_listed_then_nine_seconds_empty", Ending::kCompleted,
                 "+---------+", false, true},
        PortCase{"completed_still_listed", Ending::kCompleted, "+++", false, false},
        // Taken away, and a device plugged in once the port has been empty 10 s.
        PortCase{"completed_then_ten_seconds_empty", Ending::kCompleted, "-_+", true, false},
        PortCase{"completed_back_then_ten_seconds_empty", Ending::kCompleted, "-+-_+", true, false},
        // A failed device stays in fastboot mode: it leaves only when unplugged.
        PortCase{"failed_still_listed", Ending::kFailed, "++", false, false},
        PortCase{"failed_unplugged_and_plugged_in", Ending::kFailed, "-+", true, false},
        // Its device did not come back in time: whatever is listed there next is another one.
        PortCase{"given_up_then_listed", Ending::kGivenUp, "+", true, false},
        PortCase{"given_up_then_empty_then_listed", Ending::kGivenUp, "-+", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BenchPortsTest, DevicesInOtherPortsAreTakenAtOnce) {
    BenchPorts ports;
    const auto now = BenchPorts::Clock::time_point() + 1h;
    ports.Listing({"usb:1-1"}, now);
    ports.Ended("usb:1-1", Ending::kCompleted, now);
    EXPECT_EQ(ports.Listing({"usb:1-1", "usb:1-2"}, now + 1s).taken,
              std::vector<std::string>{"usb:1-2"});
    // Both stay held: the new device is running, the completed one's port follows its rule.
    EXPECT_TRUE(ports.InUse("usb:1-2"));
    EXPECT_TRUE(ports.Listing({"usb:1-1", "usb:1-2"}, now + 2s).taken.empty());
}

// ---- sound ----------------------------------------------------------------------------

TEST(BenchSoundTest, ADeviceStopsOnlyItsOwnCueAndAGivenUpDeviceIsSilent) {
    auto log = std::make_shared<testing_support::EventLog>();
    auto bench =
        std::make_shared<cli::BenchSound>(std::make_shared<testing_support::RecordingSound>(log));
    const auto first = cli::BenchSound::ForDevice(bench);
    const auto second = cli::BenchSound::ForDevice(bench);
    first->Play(".\\sounds\\ing.wav");
    second->Play(".\\sounds\\fin.wav");
    first->StopAll();  // its busy loop ends: the other device's cue plays on
    second->StopAll();
    first->Play(".\\sounds\\ing.wav");
    first->Mute();  // given up: its cue stops, and nothing more of it plays
    first->Play(".\\sounds\\ing.wav");
    second->Play(".\\sounds\\lvfin.wav");
    EXPECT_EQ(log->Events(), (std::vector<std::string>{
                                 "play:.\\sounds\\ing.wav", "play:.\\sounds\\fin.wav", "stop",
                                 "play:.\\sounds\\ing.wav", "stop", "play:.\\sounds\\lvfin.wav"}));
}

// ---- a given-up run -------------------------------------------------------------------

// Counts what reaches fastboot; every poll misses the device.
class CountingRunner final : public fastboot::CommandRunner {
  public:
    fastboot::Reply Run(const fastboot::Command& command) override {
        ++calls;
        return fastboot::ReplyTo(command, CString());
    }
    std::atomic<int> calls{0};
};

TEST(WatchedRunnerTest, ReleasedRunEndsWithoutFastbootEvenWhenHeldByTheBrake) {
    auto inner = std::make_shared<CountingRunner>();
    // Shared with the worker, which may outlive the test when it is held for good.
    auto runner = std::make_shared<cli::WatchedRunner>(
        inner, [] { return std::string("[2 of 10] Flashing fwbl1."); });
    runner->Brake();
    // The worker's next command is held by the brake, as a device given up is. Detached, so
    // that a worker held for good fails the test rather than hanging it.
    auto result = std::make_shared<std::promise<std::pair<bool, int>>>();
    std::future<std::pair<bool, int>> worker = result->get_future();
    std::thread([runner, result] {
        fastboot::FastbootSteps steps(*runner);
        const bool found = cli::WatchedRunner::FindsTheDevice(steps.ListDevices());
        result->set_value({found, steps.FlashFwbl1(".\\fastboot_images\\")});
    }).detach();
    EXPECT_EQ(worker.wait_for(100ms), std::future_status::timeout) << "the brake held nothing";
    runner->Release();
    ASSERT_EQ(worker.wait_for(60s), std::future_status::ready)
        << "waited a minute for the released worker to go on";
    const auto [found, flashed] = worker.get();
    EXPECT_TRUE(found);          // its device wait ends
    EXPECT_NE(flashed, 0);       // and its next step fails,
    EXPECT_EQ(inner->calls, 0);  // without anything reaching fastboot
}

}  // namespace
