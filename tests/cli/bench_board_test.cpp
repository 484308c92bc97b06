// The bench's rows and tally, as the bench tells what happens at its ports.
#include "cli/bench_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using cli::BenchBoard;
using cli::BenchOutcome;
using cli::BenchRow;

using Event = std::function<void(BenchBoard&)>;

// One story for the board: the events are played in order on a fresh board, then the tally and the
// rows are compared whole, the rows' order included.
struct Case {
    const char* name;
    std::vector<Event> events;
    std::string tally;
    std::vector<BenchRow> rows;
};

// The helpers that follow turn a call on the board into a value the table can hold. They capture
// by copy, because the events run long after the helper's own parameters are gone.
Event Taken(std::string path) {
    return [=](BenchBoard& board) { board.Taken(path); };
}
Event Update(std::string path, std::string step, std::string state) {
    return [=](BenchBoard& board) { board.Update(path, step, state); };
}
// The step and state given here replace what the row showed, and the outcome decides which number
// in the tally goes up.
Event Ended(std::string path, BenchOutcome outcome, std::string step, std::string state) {
    return [=](BenchBoard& board) { board.Ended(path, outcome, step, state); };
}
// Needs no Taken before it: the row appears with an empty step, and the device is counted as not
// flashed.
Event NotFlashed(std::string path, std::string state) {
    return [=](BenchBoard& board) { board.NotFlashed(path, state); };
}
// Takes back the count of a device left alone, so that taking it later does not count it twice.
// After a run has ended at the port it changes neither row nor tally.
Event Forget(std::string path) {
    return [=](BenchBoard& board) { board.Forget(path); };
}
// Once over, the tally no longer says that it waits for devices.
Event Over() {
    return [](BenchBoard& board) { board.Over(); };
}

const char* const kLast = "[10 of 10] Erasing FAT";
const char* const kKernel = "[6 of 10] Flashing kernel";
const char* const kCameBack = "completed; back in fastboot mode, not flashed again";

// Rows show the latest at each port, while the tally counts every ending: a port completed and
// taken again is one row but "1 working, 1 completed". Completed and failed are given even at 0,
// the other outcomes only when there are some. "Waiting for devices" stands in while none is
// working. In the long case usb:1-1 and usb:1-7 make 2 completed, and only usb:1-6, taken and not
// ended, is working.
const Case kCases[] = {
    {"nothing yet: it says what it waits for",
     {},
     "waiting for devices, 0 completed, 0 failed",
     {}},
    {"nothing at all once over", {Over()}, "0 completed, 0 failed", {}},
    {"rows by port in natural order",
     {Taken("usb:1-10"), Taken("usb:2-1"), Taken("usb:1-2"), Taken("usb:1-1.3")},
     "4 working, 0 completed, 0 failed",
     {{"usb:1-1.3", "", ""}, {"usb:1-2", "", ""}, {"usb:1-10", "", ""}, {"usb:2-1", "", ""}}},
    {"a run's row follows its progress",
     {Taken("usb:1-1"), Update("usb:1-1", kKernel, "writing")},
     "1 working, 0 completed, 0 failed",
     {{"usb:1-1", kKernel, "writing"}}},
    {"a completed row stays while its port is empty",
     {Taken("usb:1-1"), Ended("usb:1-1", BenchOutcome::kCompleted, kLast, "completed")},
     "waiting for devices, 1 completed, 0 failed",
     {{"usb:1-1", kLast, "completed"}}},
    {"a port taken again shows its new run and counts both",
     {Taken("usb:1-1"), Ended("usb:1-1", BenchOutcome::kCompleted, kLast, "completed"),
      Taken("usb:1-1"), Update("usb:1-1", "", "waiting for the device")},
     "1 working, 1 completed, 0 failed",
     {{"usb:1-1", "", "waiting for the device"}}},
    {"every outcome counted in the summary's order and words",
     {Taken("usb:1-1"), Ended("usb:1-1", BenchOutcome::kCompleted, kLast, "completed"),
      Taken("usb:1-2"), Ended("usb:1-2", BenchOutcome::kFailed, kKernel, "FAILED"),
      Taken("usb:1-3"), Ended("usb:1-3", BenchOutcome::kNotBack, "", "not back in fastboot mode"),
      NotFlashed("usb:1-4", "not flashed"), Taken("usb:1-5"),
      Ended("usb:1-5", BenchOutcome::kStopped, kKernel, "stopped by Ctrl-C"), Taken("usb:1-6"),
      Taken("usb:1-7"), Ended("usb:1-7", BenchOutcome::kCompleted, kLast, "completed")},
     "1 working, 2 completed, 1 failed, 1 did not come back, 1 not flashed, 1 stopped by Ctrl-C",
     {{"usb:1-1", kLast, "completed"},
      {"usb:1-2", kKernel, "FAILED"},
      {"usb:1-3", "", "not back in fastboot mode"},
      {"usb:1-4", "", "not flashed"},
      {"usb:1-5", kKernel, "stopped by Ctrl-C"},
      {"usb:1-6", "", ""},
      {"usb:1-7", kLast, "completed"}}},
    {"a device left alone and then taken is not counted as not flashed",
     {NotFlashed("usb:1-3", "not flashed"), Forget("usb:1-3"), Taken("usb:1-3")},
     "1 working, 0 completed, 0 failed",
     {{"usb:1-3", "", ""}}},
    {"a device left alone that went stays counted when another is taken there",
     {NotFlashed("usb:1-3", "not flashed"), Taken("usb:1-3")},
     "1 working, 0 completed, 0 failed, 1 not flashed",
     {{"usb:1-3", "", ""}}},
    {"forgetting a port whose device was flashed changes nothing",
     {Taken("usb:1-1"), Ended("usb:1-1", BenchOutcome::kFailed, kKernel, "FAILED"),
      Forget("usb:1-1")},
     "waiting for devices, 0 completed, 1 failed",
     {{"usb:1-1", kKernel, "FAILED"}}},
    {"a completed device back in fastboot mode counts twice, as in the summary",
     {Taken("usb:1-1"), Ended("usb:1-1", BenchOutcome::kCompleted, kLast, "completed"),
      NotFlashed("usb:1-1", kCameBack), Over()},
     "1 completed, 0 failed, 1 not flashed",
     {{"usb:1-1", "", kCameBack}}},
    {"a device without a USB path",
     {NotFlashed("", "not flashed")},
     "waiting for devices, 0 completed, 0 failed, 1 not flashed",
     {{"(no USB path)", "", "not flashed"}}},
    {"progress of a port never taken is not a row",
     {Update("usb:1-9", kKernel, "writing")},
     "waiting for devices, 0 completed, 0 failed",
     {}},
};

TEST(BenchBoardTest, RowsAndTallyFollowTheEvents) {
    for (const Case& c : kCases) {
        BenchBoard board;
        for (const auto& event : c.events) event(board);
        const cli::BenchTable table = board.Table();
        // Neither check stops the loop, so one run reports every case that fails, by name.
        EXPECT_EQ(table.tally, c.tally) << c.name;
        EXPECT_EQ(table.rows, c.rows) << c.name;
    }
}

// Two ports are taken and one ends, which moves it from running to completed: 1 and 1. An outcome
// that never came counts 0.
TEST(BenchBoardTest, CountsAreTheTallysNumbers) {
    BenchBoard board;
    board.Taken("usb:1-1");
    board.Taken("usb:1-2");
    board.Ended("usb:1-1", BenchOutcome::kCompleted, kLast, "completed");
    EXPECT_EQ(board.Count(BenchOutcome::kRunning), 1);
    EXPECT_EQ(board.Count(BenchOutcome::kCompleted), 1);
    EXPECT_EQ(board.Count(BenchOutcome::kFailed), 0);
}

// PortBefore is held to what a sort needs: a port is not before itself, and of two different ports
// exactly one comes first.
TEST(BenchBoardTest, PortsInNaturalOrder) {
    struct Pair {
        const char* left;
        const char* right;
        bool before;
    };
    // Numbers compare by value, so 2 comes before 10 although "10" is first as text. A hub's port
    // comes before those behind it, usb:1-1 before usb:1-1.2, and both before usb:1-2. The empty
    // path comes first. 02 and 2 are equal as numbers but differ as text, so they still get a
    // fixed order, asked both ways here, and are not taken for one port.
    const Pair kPairs[] = {
        {"usb:1-2", "usb:1-10", true},  {"usb:1-10", "usb:1-2", false},
        {"usb:1-9", "usb:2-1", true},   {"usb:1-1", "usb:1-1.2", true},
        {"usb:1-1.2", "usb:1-2", true}, {"usb:3-1", "usb:3-1", false},
        {"", "usb:1-1", true},          {"usb:1-02", "usb:1-2", true},
        {"usb:1-2", "usb:1-02", false}, {"usb:1-1.10", "usb:1-1.9", false},
    };
    for (const Pair& pair : kPairs) {
        EXPECT_EQ(cli::PortBefore(pair.left, pair.right), pair.before)
            << pair.left << " before " << pair.right;
    }
}

}  // namespace
