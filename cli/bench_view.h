// What the service bench (--all) shows: on a terminal a table with a row per device, redrawn in
// place; piped, one line per event, each prefixed with the device's USB path. The table fits
// the terminal as it is at each redraw: rows never wrap (the step is shortened to its
// "[k of 10]", then the row cut at the edge), and a table taller than the terminal, or a
// terminal too narrow for any row, gives way to plain lines for the rest of the session.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cli/terminal_size.h"

namespace cli {

struct BenchRow {
    std::string path;   // "usb:1-2"
    std::string step;   // "[6 of 10] Flashing kernel"; empty before the first step
    std::string state;  // "writing", "completed", ...
    friend bool operator==(const BenchRow&, const BenchRow&) = default;
};

class BenchView {
  public:
    // table: redraw rows in place with escape codes; otherwise print lines. size tells the
    // terminal's size at each redraw; without it the table is never cut.
    BenchView(std::ostream& out, bool table, std::function<TerminalSize()> size = {});

    // A line of a device's log; shown only as lines.
    void DeviceLine(const std::string& path, const std::string& line);
    // A line of the runner's own, shown both ways (above the table on a terminal).
    void Note(const std::string& text);
    // The rows as they stand now; redrawn only when something changed and only on a terminal.
    void Show(const std::vector<BenchRow>& rows);
    // Leaves the table as it stands: what follows goes below it.
    void Settle();

  private:
    void EraseTableLocked();
    void DrawTableLocked();

    std::mutex m_lock;
    std::ostream& m_out;
    bool m_table;
    const std::function<TerminalSize()> m_size;
    std::vector<BenchRow> m_rows;  // as drawn
    int m_drawnColumns = 0;        // the terminal's width when they were drawn
    bool m_settled = false;
};

// Narrower than this, no row says anything useful: plain lines instead.
inline constexpr int kNarrowestTable = 24;

// One row of the table in fixed columns: the path padded to pathWidth, the step, the state.
// columns > 0: the row fits in columns - 1 characters, the step shortened first.
std::string FormatRow(const BenchRow& row, std::size_t pathWidth = 12, int columns = 0);

}  // namespace cli
