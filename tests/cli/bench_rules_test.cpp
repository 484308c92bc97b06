// The service bench's rules, each on its own: which device in which port is taken, what a
// transcript is named, whose cue a device may stop, how a given-up run lets go, and how the
// table fits a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "cli/bench.h"
#include "cli/bench_ports.h"
#include "cli/bench_sound.h"
#include "cli/bench_view.h"
#include "cli/device_runner.h"
#include "cli/reports.h"
#include "cli/watched_runner.h"
#include "fastboot/fastboot_steps.h"
#include "tests/support/event_log.h"
#include "tests/support/fakes.h"

namespace {

using cli::BenchPorts;
using cli::BenchRow;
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
    EXPECT_EQ(ports.Held(), (std::vector<std::string>{"usb:1-1", "usb:1-2"}));
}

// ---- transcript names -----------------------------------------------------------------

TEST(TranscriptFileNameTest, EachPathIsOneFileOfItsOwnInsideTheFolder) {
    EXPECT_EQ(cli::TranscriptFileName("usb:1-2"), "usb_1-2.log");
    EXPECT_EQ(cli::TranscriptFileName("usb:3-10.4.2.1"), "usb_3-10.4.2.1.log");
    EXPECT_EQ(cli::TranscriptFileName("usb:a/b"), "usb_a%2Fb.log");
    const std::vector<std::string> paths = {"usb:1:1",  "usb:1_1",  "usb:1%3A1", "usb:a/b",
                                            "usb:a\\b", "usb:../x", "usb:..",    "usb:1-1 "};
    std::set<std::string> names;
    for (const std::string& path : paths) {
        const std::string name = cli::TranscriptFileName(path);
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << path << " -> " << name;
        EXPECT_NE(name, "..") << path;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), paths.size());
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
    CString Run(const CString&, const CString&) override {
        ++calls;
        return CString();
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

// ---- reports --------------------------------------------------------------------------

TEST(ReportsTest, ARunInterruptedAfterItsFinalRebootCompleted) {
    cli::WatchedRunner::Report report;
    report.writtenStep = "[10 of 10] Erasing FAT";
    report.writeFinished = true;
    report.rebooted = true;
    EXPECT_TRUE(cli::RanToTheEnd(report));
    EXPECT_EQ(cli::WhereLeft(report),
              "Completed: every step finished and the device was sent its final reboot.");
    report.rebooted = false;
    EXPECT_FALSE(cli::RanToTheEnd(report));
    report.rebooted = true;
    report.writtenStep = "[1 of 10] Resizing partition";
    EXPECT_FALSE(cli::RanToTheEnd(report));
}

TEST(DeviceRunnerTest, ADeviceInAnotherModeDoesNotEndItsWait) {
    for (const char* state : {"offline", "unauthorized", "recovery", "sideload", "bootloader"}) {
        const std::string listing = std::string("SMDKEXYNOS-            ") + state + " usb:1-1\n";
        EXPECT_FALSE(cli::WatchedRunner::FindsTheDevice(cli::ListingOf(listing.c_str(), "usb:1-1")))
            << state;
    }
    EXPECT_TRUE(cli::WatchedRunner::FindsTheDevice(
        cli::ListingOf("SMDKEXYNOS-            fastboot usb:1-1\n", "usb:1-1")));
}

// ---- the table on a terminal -------------------------------------------------------

// A terminal as the bench's table meets it: lines wrap at its width, "ESC[nF" goes up n lines
// (never above its top row) and "ESC[J" clears below; what scrolls off its top stays in the
// scrollback.
class ScreenModel {
  public:
    ScreenModel(int rows, int columns) : m_rows(rows), m_columns(columns), m_screen(1) {}

    void Feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\x1b') {
                std::size_t end = bytes.find_first_of("FJK", i);
                const std::string number = bytes.substr(i + 2, end - i - 2);
                if (bytes[end] == 'F') {
                    m_line = std::max(0, m_line - (number.empty() ? 1 : std::stoi(number)));
                    m_column = 0;
                } else if (bytes[end] == 'J') {
                    m_screen.resize(static_cast<std::size_t>(m_line) + 1);
                    m_screen[static_cast<std::size_t>(m_line)].resize(
                        static_cast<std::size_t>(m_column));
                }
                i = end;
            } else if (bytes[i] == '\n') {
                NewLine();
            } else {
                if (m_column == m_columns) NewLine();
                std::string& line = m_screen[static_cast<std::size_t>(m_line)];
                line.resize(std::max(line.size(), static_cast<std::size_t>(m_column) + 1), ' ');
                line[static_cast<std::size_t>(m_column++)] = bytes[i];
            }
        }
    }
    // The scrollback and the screen, one line each.
    std::vector<std::string> AllLines() const {
        std::vector<std::string> lines = m_scrollback;
        lines.insert(lines.end(), m_screen.begin(), m_screen.end());
        return lines;
    }

  private:
    void NewLine() {
        m_column = 0;
        if (++m_line == static_cast<int>(m_screen.size())) m_screen.emplace_back();
        if (static_cast<int>(m_screen.size()) > m_rows) {
            m_scrollback.push_back(m_screen.front());
            m_screen.erase(m_screen.begin());
            --m_line;
        }
    }
    const int m_rows;
    const int m_columns;
    std::vector<std::string> m_screen;
    std::vector<std::string> m_scrollback;
    int m_line = 0;
    int m_column = 0;
};

std::vector<BenchRow> Rows(int count, const std::string& state) {
    std::vector<BenchRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({"usb:1-" + std::to_string(i), "[6 of 10] Flashing kernel", state});
    }
    return rows;
}

int CountOf(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(part) != std::string::npos;
    }));
}

struct TableCase {
    const char* name;
    int rows, columns, devices;
};

class BenchTableTest : public ::testing::TestWithParam<TableCase> {};

// Redrawn ten times, the table leaves one copy of each row on the terminal, none cut in two,
// or gives way to plain lines.
TEST_P(BenchTableTest, LeavesOneWholeCopyOfEachRow) {
    const TableCase& c = GetParam();
    std::ostringstream out;
    cli::BenchView view(out, true, [&] { return cli::TerminalSize{c.rows, c.columns}; });
    for (int round = 0; round < 10; ++round) {
        view.Show(Rows(c.devices, round % 2
                                      ? "writing"
                                      : "completed; back in fastboot mode, not flashed again"));
        if (round == 5) view.Note("usb:1-3: a note");
    }
    ScreenModel screen(c.rows, c.columns);
    screen.Feed(out.str());
    const std::vector<std::string> lines = screen.AllLines();
    for (const std::string& line : lines) {
        if (line.rfind("usb:1-", 0) != 0) continue;  // notes may wrap; rows may not
        EXPECT_LT(static_cast<int>(line.size()), c.columns) << "a row reaches the edge: " << line;
    }
    const bool fits = c.devices + 1 <= c.rows && c.columns >= cli::kNarrowestTable;
    for (int i = 1; i <= c.devices; ++i) {
        const std::string path = "usb:1-" + std::to_string(i) + " ";
        EXPECT_EQ(CountOf(lines, path), fits ? 1 : 0) << path << "\n" << out.str();
    }
    EXPECT_EQ(CountOf(lines, "a note"), 1);
    EXPECT_EQ(out.str().find("does not fit") != std::string::npos, !fits);
}

INSTANTIATE_TEST_SUITE_P(Terminals, BenchTableTest,
                         ::testing::Values(TableCase{"roomy", 24, 80, 3},
                                           TableCase{"ten_devices_in_8_rows", 8, 80, 10},
                                           TableCase{"seven_devices_in_8_rows", 8, 80, 7},
                                           TableCase{"forty_columns", 24, 40, 3},
                                           TableCase{"twenty_columns", 24, 20, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BenchTableTest, ALongUsbPathKeepsEveryRowInColumns) {
    std::ostringstream out;
    cli::BenchView view(out, true, [] { return cli::TerminalSize{24, 80}; });
    view.Show({{"usb:1-1", "[6 of 10] Flashing kernel", "writing"},
               {"usb:3-10.4.2.1", "[2 of 10] Flashing fwbl1", "writing"}});
    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.find("[6 of 10]"), second.find("[2 of 10]")) << first << "\n" << second;
    EXPECT_EQ(first.find("writing"), second.find("writing")) << first << "\n" << second;
}

TEST(BenchTableTest, NarrowTerminalKeepsTheStateAndTheStepNumber) {
    EXPECT_EQ(cli::FormatRow({"usb:1-1", "[6 of 10] Flashing kernel", "writing"}, 12, 40),
              "usb:1-1     [6 of 10] writing");
}

TEST(BenchTableTest, AResizeDrawsTheTableAfreshInTheNewWidth) {
    std::ostringstream out;
    int columns = 80;
    cli::BenchView view(out, true, [&] { return cli::TerminalSize{24, columns}; });
    view.Show(Rows(2, "writing"));
    const std::size_t before = out.str().size();
    columns = 30;
    view.Show(Rows(2, "writing"));
    // The rows drawn for 80 columns may have been rewrapped: they are not erased by a count
    // that may be wrong; the new ones fit 30 columns.
    const std::string after = out.str().substr(before);
    EXPECT_EQ(after.find("\x1b["), std::string::npos) << after;
    std::istringstream rows(after);
    int count = 0;
    for (std::string row; std::getline(rows, row); ++count) EXPECT_LT(row.size(), 30u) << row;
    EXPECT_EQ(count, 2);
}

}  // namespace
