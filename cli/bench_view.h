// What the service bench (--all) shows: on a terminal a table with a row per device, redrawn in
// place; piped, one line per event, each prefixed with the device's USB path.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct BenchRow {
    std::string path;   // "usb:1-2"
    std::string step;   // "[6 of 10] Flashing kernel"; empty before the first step
    std::string state;  // "writing", "completed", ...
    friend bool operator==(const BenchRow&, const BenchRow&) = default;
};

class BenchView {
  public:
    // table: redraw rows in place with escape codes; otherwise print lines.
    BenchView(std::ostream& out, bool table);

    // A line of a device's log; shown only when piped.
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
    const bool m_table;
    std::vector<BenchRow> m_rows;  // as drawn
    bool m_settled = false;
};

// One row of the table, in fixed columns.
std::string FormatRow(const BenchRow& row);

}  // namespace cli
