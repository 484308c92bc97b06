// What the service bench (--all) shows: on a terminal its table (the tally, the column heads,
// a row per port), redrawn in place; piped, one line per event, each prefixed with the
// device's USB path. The table fits the terminal as it is at each redraw: no line reaches the
// last column (the step is shortened to its "[k of 10]" on every row, then each line cut at
// the edge), rows that do not fit below are counted on a line of their own, and a terminal too
// small for even that gives way to plain lines for the rest of the session.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cli/bench_board.h"
#include "cli/terminal_size.h"

namespace cli {

class BenchView {
  public:
    // table: redraw the table in place with escape codes; otherwise print lines. size tells the
    // terminal's size at each redraw; without it the table is never cut.
    BenchView(std::ostream& out, bool table, std::function<TerminalSize()> size = {});

    // A line of a device's log; shown only as lines.
    void DeviceLine(const std::string& path, const std::string& line);
    // A line of the runner's own, shown both ways (above the table on a terminal).
    void Note(const std::string& text);
    // The table as it stands now; redrawn only when it or the terminal's size changed, and
    // only on a terminal.
    void Show(const BenchTable& table);
    // Leaves the table as final has it, or takes it away when final has no row: what follows
    // goes below.
    void Settle(const BenchTable& final);

  private:
    void RedrawLocked(TerminalSize size);
    void EraseLocked(int columns);

    std::mutex m_lock;
    std::ostream& m_out;
    bool m_table;
    const std::function<TerminalSize()> m_size;
    BenchTable m_shown;
    bool m_showing = false;            // a table is shown, to be drawn again below each note
    std::vector<std::string> m_drawn;  // its lines as they were drawn
    TerminalSize m_drawnSize;
    bool m_settled = false;
};

// Narrower than this, no row says anything useful: plain lines instead.
inline constexpr int kNarrowestTable = 24;

// One row of the table in fixed columns: the path padded to pathWidth, the step (only its
// "[k of 10]" when shortStep), the state; cut to columns - 1 characters when columns > 0.
std::string FormatRow(const BenchRow& row, std::size_t pathWidth = 12, bool shortStep = false,
                      int columns = 0);

// The table's lines for a terminal of that size (zeros: not known, nothing cut), one line
// left free below them for the cursor; none when the terminal is too small for the table.
std::vector<std::string> TableLines(const BenchTable& table, TerminalSize size);

// How many of the terminal's rows a line of that many characters takes at that width. A
// terminal made narrower wraps the lines already shown again to its new width, as it does
// the lines it is sent, so this holds for a table drawn before the change too.
int RowsTaken(std::size_t characters, int columns);

}  // namespace cli
