// The service bench's view: prefixed lines when piped, a table redrawn in place on a terminal.
#include "cli/bench_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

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
