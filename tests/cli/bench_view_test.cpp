// The service bench's view: prefixed lines when piped, a table redrawn in place on a terminal.
#include "cli/bench_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/rewrapping_terminal.h"

namespace {

using cli::BenchRow;
using cli::BenchTable;
using cli::TerminalSize;
using testing_support::RewrappingTerminal;

const BenchRow kKernel{"usb:1-1", "[6 of 10] Flashing kernel", "writing"};
const BenchRow kWaiting{"usb:1-2", "", "waiting for the device"};
// The heads start where FormatRow puts its columns: the step at offset 12 and the state at offset
// 42.
const std::string kHeads = "Port        Step                          State";

// Each line ends in a newline, so the cursor rests on the row below the table. That is why erasing
// a table of four unwrapped lines moves up four rows, not three.
std::string Drawn(const BenchTable& table, TerminalSize size = {}) {
    std::string text;
    for (const std::string& line : cli::TableLines(table, size)) text += line + "\n";
    return text;
}

// With the terminal flag false, Show and Settle write nothing. Only DeviceLine, which puts the
// path in front, and Note, which writes its text as given, reach the stream.
TEST(BenchViewTest, PipedEachLineNamesItsDeviceAndTheTableIsNotDrawn) {
    std::ostringstream out;
    cli::BenchView view(out, false);
    view.DeviceLine("usb:1-2", "Connected");
    view.Show({"1 working, 0 completed, 0 failed",
               {BenchRow{"usb:1-2", "[1 of 10] Resizing partition", "writing"}}});
    view.Settle({"1 completed, 0 failed", {BenchRow{"usb:1-2", "", "completed"}}});
    view.Note("Summary: 1 completed, 0 failed.");
    EXPECT_EQ(out.str(), "usb:1-2: Connected\nSummary: 1 completed, 0 failed.\n");
}

TEST(BenchViewTest, OnATerminalTheTableIsRedrawnInPlaceAndNotesGoAboveIt) {
    std::ostringstream out;
    cli::BenchView view(out, true);
    const BenchTable working{"2 working, 0 completed, 0 failed", {kKernel, kWaiting}};
    view.DeviceLine("usb:1-1", "Connected");  // the table shows it instead
    view.Show(working);
    view.Show(working);  // unchanged: not drawn again
    const std::string rows = "2 working, 0 completed, 0 failed\n" + kHeads + "\n" +
                             cli::FormatRow(kKernel) + "\n" + cli::FormatRow(kWaiting) + "\n";
    EXPECT_EQ(out.str(), rows);
    EXPECT_EQ(Drawn(working), rows);

    BenchRow done = kKernel;
    done.state = "completed";
    const BenchTable later{"1 working, 1 completed, 0 failed", {done, kWaiting}};
    view.Show(later);
    // A note has to erase the table, write itself where the table began and draw the same table
    // again below. The expected text therefore holds a second erase and a second copy of the later
    // table.
    view.Note("note");
    // Up four lines to the table's start, cleared to the end, drawn again.
    const std::string drawn =
        rows + "\x1b[4F\x1b[J" + Drawn(later) + "\x1b[4F\x1b[J" + "note\n" + Drawn(later);
    EXPECT_EQ(out.str(), drawn);

    // Settled, the table stays as final has it and the summary follows it.
    const BenchTable final{"1 completed, 0 failed, 1 stopped by Ctrl-C",
                           {done, {"usb:1-2", "", "stopped by Ctrl-C"}}};
    // Settle ends the redrawing: the Show after it writes nothing, even though its table differs,
    // and the Note after it is appended without erasing the settled table.
    view.Settle(final);
    view.Show(working);
    view.Note("Summary");
    EXPECT_EQ(out.str(), drawn + "\x1b[4F\x1b[J" + Drawn(final) + "Summary\n");
}

TEST(BenchViewTest, TheTableIsShownBeforeAnyDevice) {
    std::ostringstream out;
    cli::BenchView view(out, true);
    view.Show({"waiting for devices, 0 completed, 0 failed", {}});
    // A table without rows still takes two lines, the tally and the heads, so taking it away moves
    // up two.
    EXPECT_EQ(out.str(), "waiting for devices, 0 completed, 0 failed\n" + kHeads + "\n");
    // A session that met no device takes it away again.
    view.Settle({"0 completed, 0 failed", {}});
    view.Note("No Tavik QM in fastboot mode appeared within 1 second.");
    EXPECT_EQ(out.str(), "waiting for devices, 0 completed, 0 failed\n" + kHeads + "\n" +
                             "\x1b[2F\x1b[J" +
                             "No Tavik QM in fastboot mode appeared within 1 second.\n");
}

TEST(BenchViewTest, RowsKeepTheirColumns) {
    // The path is padded to 12 characters and the step to 30. The 13-character path below
    // overflows its column, gets a single space instead, and moves the step to offset 14 and the
    // state to 44.
    EXPECT_EQ(cli::FormatRow({"usb:1-2", "[6 of 10] Flashing kernel", "writing"}),
              "usb:1-2     [6 of 10] Flashing kernel     writing");
    // An empty step is shown as a dash, so the column does not look like a gap.
    EXPECT_EQ(cli::FormatRow({"usb:1-2", "", "waiting for the device"}),
              "usb:1-2     -                             waiting for the device");
    // A path longer than its column still stands apart from the step.
    EXPECT_EQ(cli::FormatRow({"usb:1-2.3.4.1", "[2 of 10] Flashing fwbl1", "working"}),
              "usb:1-2.3.4.1 [2 of 10] Flashing fwbl1      working");
}

// Ten devices at a bench, as the table has them at each size.
BenchTable TenDevices() {
    BenchTable table{"9 working, 1 completed, 0 failed", {}};
    for (int port = 1; port <= 10; ++port) {
        // Rows are added in port order, which the checks of single lines rely on. The longest
        // path, usb:1-10, has eight characters and still fits the path column.
        table.rows.push_back({"usb:1-" + std::to_string(port), "[6 of 10] Flashing kernel",
                              port == 3 ? "waiting for the device" : "writing"});
    }
    return table;
}

TEST(BenchViewTest, TheTableFitsEachSizeOfTerminal) {
    struct Case {
        TerminalSize size;
        std::vector<std::string> lines;
    };
    const BenchTable two{
        "1 working, 0 completed, 0 failed, 1 did not come back",
        {kKernel, {"usb:1-10", "[2 of 10] Flashing fwbl1", "not back in fastboot mode"}}};
    // At 60 columns the second row would need 12 + 30 + 25 = 67 characters, so the step shrinks to
    // its number in a column of 10, which makes 47. At 30 columns each line is cut to 29, leaving
    // the last column free. An empty list means that the table is not drawn at all. With four
    // rows, the tally, the heads, the count of the devices left out and the cursor use up the
    // screen.
    const Case kCases[] = {
        // Unknown: nothing cut.
        {{0, 0},
         {two.tally, kHeads, "usb:1-1     [6 of 10] Flashing kernel     writing",
          "usb:1-10    [2 of 10] Flashing fwbl1      not back in fastboot mode"}},
        {{24, 100},
         {two.tally, kHeads, "usb:1-1     [6 of 10] Flashing kernel     writing",
          "usb:1-10    [2 of 10] Flashing fwbl1      not back in fastboot mode"}},
        // Too narrow for one row's whole step: every row and the heads shortened alike.
        {{24, 60},
         {two.tally, "Port        Step      State", "usb:1-1     [6 of 10] writing",
          "usb:1-10    [2 of 10] not back in fastboot mode"}},
        // Then every line cut before the last column.
        {{24, 30},
         {"1 working, 0 completed, 0 fai", "Port        Step      State",
          "usb:1-1     [6 of 10] writing", "usb:1-10    [2 of 10] not bac"}},
        {{24, 23}, {}},
        {{3, 100}, {}},
        {{4, 100}, {two.tally, kHeads, "and 2 more"}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(cli::TableLines(two, c.size), c.lines)
            << c.size.rows << " rows, " << c.size.columns << " columns";
    }
    // Eight rows: the tally, the heads, four devices and how many more, the cursor below.
    const std::vector<std::string> lines = cli::TableLines(TenDevices(), {8, 80});
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "usb:1-1     [6 of 10] Flashing kernel     writing");
    EXPECT_EQ(lines[5], "usb:1-4     [6 of 10] Flashing kernel     writing");
    EXPECT_EQ(lines[6], "and 6 more");
    // Thirteen is the smallest height that shows all ten: two lines above the devices, ten rows
    // and the cursor's row. With one row less, a line for the devices left out would be needed as
    // well.
    EXPECT_EQ(cli::TableLines(TenDevices(), {13, 80}).size(), 12u);  // all ten fit
}

// A table on a terminal that rewraps its lines, resized while the bench runs.
class BenchViewResizeTest : public testing::Test {
  protected:
    // The terminal shows what the view wrote so far.
    void Show() {
        // The stream keeps everything ever written, and fed marks how much of it the terminal has
        // already had. Feeding from there keeps a second call from replaying old output.
        terminal.Feed(out.str().substr(fed));
        fed = out.str().size();
    }
    void Resize(int columns) {
        // Pending output goes to the terminal first, so it is laid out at the old width and then
        // rewrapped. The size given to the view and the terminal's own width are changed together.
        Show();
        size.columns = columns;
        terminal.Resize(columns, size.rows);
    }
    // The table is on screen once, just above the cursor, and nowhere else.
    void ExpectOneTable(const BenchTable& table, const std::string& when) {
        Show();
        const std::vector<std::string> lines = cli::TableLines(table, size);
        // Guards the indexing below. A failed ASSERT leaves only this helper, not the test that
        // called it, so the when text is what tells the calls apart.
        ASSERT_FALSE(lines.empty()) << when;
        EXPECT_EQ(terminal.Count(lines[0]), 1) << when << "\n" << Text();
        EXPECT_EQ(terminal.Count(lines[1]), 1) << when << "\n" << Text();
        const std::vector<std::string> all = terminal.Lines();
        // The terminal must hold at least one line more than the table, the empty one with the
        // cursor. Otherwise the range below would start before the first line.
        ASSERT_GT(all.size(), lines.size()) << when;
        const std::vector<std::string> last(all.end() - lines.size() - 1, all.end() - 1);
        EXPECT_EQ(last, lines) << when << "\n" << Text();
        EXPECT_EQ(all.back(), "") << when;
    }
    // The bar in front of each line keeps empty lines visible in a failure message.
    std::string Text() const {
        std::string text;
        for (const std::string& line : terminal.Lines()) text += "|" + line + "\n";
        return text;
    }

    // TerminalSize takes rows before columns, while RewrappingTerminal takes columns before rows:
    // both of these start at 24 rows and 100 columns.
    TerminalSize size{24, 100};
    RewrappingTerminal terminal{100, 24};
    std::ostringstream out;
    std::size_t fed = 0;
    // Declared last because it writes to out and its callback reads size: members are built in
    // this order and destroyed in reverse. The callback runs anew for each query, so assigning
    // size is enough to tell the view of a resize.
    cli::BenchView view{out, true, [this] { return size; }};
};

TEST_F(BenchViewResizeTest, NoStaleTableIsLeftAfterTheTerminalNarrowsOrWidens) {
    // Fed straight to the terminal and not through out, so the view knows nothing of these lines.
    // Erasing one row too many would eat into them.
    terminal.Feed("$ tavik-recovery-cli --all\r\nChecking the images...\r\n");
    BenchTable table = TenDevices();
    // With three devices, the table drawn for 100 columns rewraps to 12 rows at 25 columns. It
    // stays within the 24-row screen, where the cursor can still be moved up to its start.
    table.rows.resize(3);
    view.Show(table);
    ExpectOneTable(table, "at first");
    // Narrowing wraps the drawn lines into more rows, while widening leaves lines that already fit
    // as they are. The rows to erase therefore depend on the width now, not only on the number of
    // lines drawn.
    for (const int columns : {40, 30, 60, 100, 25, 100}) {
        Resize(columns);
        table.rows[0].state = "working " + std::to_string(columns);
        view.Show(table);
        ExpectOneTable(table, "at " + std::to_string(columns) + " columns");
        // A note erases and redraws too, this time at a width that has not changed since the last
        // drawing.
        view.Note("note at " + std::to_string(columns));
        ExpectOneTable(table, "below the note at " + std::to_string(columns) + " columns");
    }
    // What was above the table is untouched, each note once.
    EXPECT_EQ(terminal.Count("Checking the images..."), 1) << Text();
    EXPECT_EQ(terminal.Count("note at 30"), 1) << Text();
}

TEST_F(BenchViewResizeTest, ATableSentJustBeforeTheTerminalNarrowedIsNotLeftEither) {
    terminal.Feed("Checking the images...\r\n");
    BenchTable table = TenDevices();
    table.rows.resize(4);
    view.Show(table);
    // The terminal narrows before it has read the table, which then wraps as it arrives.
    size.columns = 35;
    // The fixture's Resize is not used, because it would feed the pending table first. Here the
    // table is still waiting in out and reaches the terminal only once that is 35 columns wide.
    terminal.Resize(35, size.rows);
    table.rows[2].state = "completed";
    view.Show(table);
    ExpectOneTable(table, "at 35 columns");
    // The line just above the table is the first one lost if more rows are erased than the wrapped
    // table took.
    EXPECT_EQ(terminal.Lines().front(), "Checking the images...") << Text();
}

TEST_F(BenchViewResizeTest, AnEightRowTerminalShowsTheTallyHeadsAndWhatFits) {
    size = {8, 80};
    terminal.Resize(80, 8);
    const BenchTable table = TenDevices();
    view.Show(table);
    Show();
    // The tally and the heads take rows 0 and 1, four devices rows 2 to 5, the count of the others
    // row 6 and the cursor row 7. One line more would scroll the tally off the top.
    const std::vector<std::string> screen = terminal.Screen();
    EXPECT_EQ(screen[0], table.tally);
    EXPECT_EQ(screen[1], kHeads);
    EXPECT_EQ(screen[6], "and 6 more");
    EXPECT_EQ(screen[7], "");
}

TEST_F(BenchViewResizeTest, ATerminalTooSmallForTheTableGetsLines) {
    view.Show(TenDevices());
    // Only the size reported to the view shrinks. The terminal keeps its 24 rows, so the table
    // drawn first is still on screen in full and has to be erased before the message.
    size = {3, 100};
    view.Show(TenDevices());
    view.DeviceLine("usb:1-1", "Connected");
    Show();
    const std::vector<std::string> lines = terminal.Lines();
    // Keeps the unsigned subtractions below from wrapping around.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3],
              "The table does not fit this terminal (100 columns, 3 rows): each device's "
              "progress follows as lines.");
    // While the table is drawn DeviceLine writes nothing; once the table has given way, it writes
    // lines as it does when piped.
    EXPECT_EQ(lines[lines.size() - 2], "usb:1-1: Connected");
    EXPECT_EQ(terminal.Count(TenDevices().tally), 0) << Text();
}

// The stand-in terminal rewraps as the terminals the table is drawn for.
TEST(RewrappingTerminalTest, ALineNarrowedTakesMoreRowsAndWidenedTakesOneAgain) {
    RewrappingTerminal terminal(20, 5);
    terminal.Feed("0123456789abcdef\nnext\n");
    terminal.Resize(8, 5);
    EXPECT_EQ(terminal.Screen(),
              (std::vector<std::string>{"01234567", "89abcdef", "next", "", ""}));
    // At 8 columns the 16 characters take two rows and the next line a third, so going up three
    // from the cursor reaches the very first row and clears everything.
    terminal.Feed(
        "\x1b[3F\x1b[J"
        "again\n");
    EXPECT_EQ(terminal.Lines(), (std::vector<std::string>{"again", ""}));
    // Ten characters wrap at 8 columns. Widening must join the two parts again, so a wrap is not
    // the same as a line end.
    terminal.Feed("0123456789\n");
    terminal.Resize(20, 5);
    EXPECT_EQ(terminal.Lines(), (std::vector<std::string>{"again", "0123456789", ""}));
}

// ---- moved from the bench's rules: the table on a terminal of a fixed size ----------

std::vector<BenchRow> Rows(int count, const std::string& state) {
    std::vector<BenchRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({"usb:1-" + std::to_string(i), "[6 of 10] Flashing kernel", state});
    }
    return rows;
}

// Counts the lines that contain the part, not its occurrences, so two matches in one line count
// once.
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

// Redrawn ten times, the table leaves one copy of each row that fits on the terminal, none cut
// in two, or gives way to plain lines.
TEST_P(BenchTableTest, LeavesOneWholeCopyOfEachRow) {
    const TableCase& c = GetParam();
    std::ostringstream out;
    cli::BenchView view(out, true, [&] { return cli::TerminalSize{c.rows, c.columns}; });
    for (int round = 0; round < 10; ++round) {
        // The long state has 51 characters. With the whole step a row would need 93, so at 80
        // columns the step shrinks and the row takes 73. Alternating with the short state makes
        // the columns change between rounds, and no round repeats the table before it.
        view.Show(
            {std::to_string(c.devices) + " working, 0 completed, 0 failed",
             Rows(c.devices,
                  round % 2 ? "writing" : "completed; back in fastboot mode, not flashed again")});
        if (round == 5) view.Note("usb:1-3: a note");
    }
    RewrappingTerminal screen(c.columns, c.rows);
    screen.Feed(out.str());
    const std::vector<std::string> lines = screen.Lines();
    for (const std::string& line : lines) {
        if (line.rfind("usb:1-", 0) != 0) continue;  // notes may wrap; rows may not
        // A row may use at most one column less than the terminal has, so that it never touches
        // the last column.
        EXPECT_LT(static_cast<int>(line.size()), c.columns) << "a row reaches the edge: " << line;
    }
    // The tally and the heads above the rows, a line for those left out below them.
    const bool fits = c.rows >= 4 && c.columns >= cli::kNarrowestTable;
    // The tally, the heads and the cursor need three rows, and a fourth goes to the count when
    // devices are left out. In 8 rows, five devices all fit, while of seven only four are shown,
    // followed by "and 3 more". In 3 rows the result is -1, which is not used because fits is
    // false.
    const int shown = c.devices + 3 <= c.rows ? c.devices : c.rows - 4;
    for (int i = 1; i <= c.devices; ++i) {
        // The trailing space keeps usb:1-1 from matching usb:1-10, and usb:1-3 from matching the
        // note, where a colon follows the path.
        const std::string path = "usb:1-" + std::to_string(i) + " ";
        EXPECT_EQ(CountOf(lines, path), fits && i <= shown ? 1 : 0) << path << "\n" << out.str();
    }
    EXPECT_EQ(CountOf(lines, "and " + std::to_string(c.devices - shown) + " more"),
              fits && shown < c.devices ? 1 : 0);
    EXPECT_EQ(CountOf(lines, "a note"), 1);
    EXPECT_EQ(out.str().find("does not fit") != std::string::npos, !fits);
}

// Five and seven devices in 8 rows lie on either side of the limit where a line for those left out
// is needed. Twenty columns and three rows are the two ways of not fitting.
INSTANTIATE_TEST_SUITE_P(Terminals, BenchTableTest,
                         ::testing::Values(TableCase{"roomy", 24, 80, 3},
                                           TableCase{"ten_devices_in_8_rows", 8, 80, 10},
                                           TableCase{"seven_devices_in_8_rows", 8, 80, 7},
                                           TableCase{"five_devices_in_8_rows", 8, 80, 5},
                                           TableCase{"forty_columns", 24, 40, 3},
                                           TableCase{"twenty_columns", 24, 20, 3},
                                           TableCase{"three_rows", 3, 80, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BenchTableTest, ALongUsbPathKeepsEveryRowInColumns) {
    std::ostringstream out;
    cli::BenchView view(out, true, [] { return cli::TerminalSize{24, 80}; });
    // The second path has 14 characters, more than its usual column holds. The table widens the
    // column for the heads and every row, whereas FormatRow on its own moves only the row
    // concerned.
    view.Show({"2 working, 0 completed, 0 failed",
               {{"usb:1-1", "[6 of 10] Flashing kernel", "writing"},
                {"usb:3-10.4.2.1", "[2 of 10] Flashing fwbl1", "writing"}}});
    std::istringstream lines(out.str());
    std::string tally, heads, first, second;
    std::getline(lines, tally);
    std::getline(lines, heads);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.find("[6 of 10]"), second.find("[2 of 10]")) << first << "\n" << second;
    EXPECT_EQ(first.find("writing"), second.find("writing")) << first << "\n" << second;
    EXPECT_EQ(heads.find("Step"), first.find("[6 of 10]")) << heads << "\n" << first;
    EXPECT_EQ(heads.find("State"), first.find("writing")) << heads << "\n" << first;
}

TEST(BenchTableTest, NarrowTerminalKeepsTheStateAndTheStepNumber) {
    // Index 2 is the first device, after the tally and the heads. Its whole row would need 49
    // characters; with the step cut to its number it needs 29.
    EXPECT_EQ(cli::TableLines({"1 working, 0 completed, 0 failed",
                               {{"usb:1-1", "[6 of 10] Flashing kernel", "writing"}}},
                              {24, 40})[2],
              "usb:1-1     [6 of 10] writing");
}

TEST(BenchTableTest, AResizeErasesTheTableAsTheTerminalRewrappedIt) {
    std::ostringstream out;
    int columns = 80;
    // The callback captures columns by reference, so the assignment further down is all the view
    // learns of the resize.
    cli::BenchView view(out, true, [&] { return cli::TerminalSize{24, columns}; });
    const BenchTable table{"2 working, 0 completed, 0 failed", Rows(2, "writing")};
    view.Show(table);
    int rewrapped = 0;
    // The tally, the heads and the two rows have between 32 and 49 characters, so each takes two
    // rows at 30 columns: eight to erase, not four.
    for (const std::string& line : cli::TableLines(table, {24, 80})) {
        rewrapped += cli::RowsTaken(line.size(), 30);
    }
    const std::size_t before = out.str().size();
    columns = 30;
    // The table is the same one, yet it is drawn again: an unchanged table is skipped only while
    // the size is unchanged too.
    view.Show(table);
    // The lines drawn for 80 columns now take more rows each: all of them are cleared, and
    // the new ones fit 30 columns.
    const std::string erase = "\x1b[" + std::to_string(rewrapped) + "F\x1b[J";
    const std::string after = out.str().substr(before);
    // rfind from position 0 tests for a prefix. It is an ASSERT because substr below throws when
    // the output is shorter than the erase sequence.
    ASSERT_EQ(after.rfind(erase, 0), 0u) << after;
    EXPECT_GT(rewrapped, 4);
    std::istringstream rows(after.substr(erase.size()));
    int count = 0;
    // Each line ends in a newline, so getline yields no empty row at the end and the count is
    // exactly the lines drawn.
    for (std::string row; std::getline(rows, row); ++count) EXPECT_LT(row.size(), 30u) << row;
    EXPECT_EQ(count, 4);
}

}  // namespace
