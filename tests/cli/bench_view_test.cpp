// The service bench's view: prefixed lines when piped, a table redrawn in place on a terminal.
#include "cli/bench_view.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cli::BenchRow;

TEST(BenchViewTest, PipedEachLineNamesItsDeviceAndTheTableIsNotDrawn) {
    std::ostringstream out;
    cli::BenchView view(out, false);
    view.DeviceLine("usb:1-2", "Connected");
    view.Show({BenchRow{"usb:1-2", "[1 of 10] Resizing partition", "writing"}});
    view.Note("Summary: 1 completed, 0 failed.");
    EXPECT_EQ(out.str(), "usb:1-2: Connected\nSummary: 1 completed, 0 failed.\n");
}

TEST(BenchViewTest, OnATerminalTheTableIsRedrawnInPlaceAndNotesGoAboveIt) {
    std::ostringstream out;
    cli::BenchView view(out, true);
    const BenchRow first{"usb:1-1", "[6 of 10] Flashing kernel", "writing"};
    const BenchRow second{"usb:1-2", "", "waiting for the device"};
    view.DeviceLine("usb:1-1", "Connected");  // the table shows it instead
    view.Show({first, second});
    view.Show({first, second});  // unchanged: not drawn again
    const std::string rows = cli::FormatRow(first) + "\n" + cli::FormatRow(second) + "\n";
    EXPECT_EQ(out.str(), rows);

    BenchRow done = first;
    done.state = "completed";
    view.Show({done, second});
    view.Note("note");
    const std::string rowsDone = cli::FormatRow(done) + "\n" + cli::FormatRow(second) + "\n";
    // Up two lines to the table's start, cleared to the end, drawn again.
    const std::string drawn =
        rows + "\x1b[2F\x1b[J" + rowsDone + "\x1b[2F\x1b[J" + "note\n" + rowsDone;
    EXPECT_EQ(out.str(), drawn);

    // Settled, the table stays as it is and the summary follows it.
    view.Settle();
    view.Show({first});
    view.Note("Summary");
    EXPECT_EQ(out.str(), drawn + "Summary\n");
}

TEST(BenchViewTest, RowsKeepTheirColumns) {
    EXPECT_EQ(cli::FormatRow({"usb:1-2", "[6 of 10] Flashing kernel", "writing"}),
              "usb:1-2     [6 of 10] Flashing kernel     writing");
    EXPECT_EQ(cli::FormatRow({"usb:1-2", "", "waiting for the device"}),
              "usb:1-2     -                             waiting for the device");
    // A path longer than its column still stands apart from the step.
    EXPECT_EQ(cli::FormatRow({"usb:1-2.3.4.1", "[2 of 10] Flashing fwbl1", "working"}),
              "usb:1-2.3.4.1 [2 of 10] Flashing fwbl1      working");
}

}  // namespace
