// Drawing the service bench.
#include "cli/bench_view.h"

#include <algorithm>

namespace cli {
namespace {

constexpr std::size_t kPathWidth = 12;
constexpr std::size_t kStepWidth = 30;
constexpr std::size_t kShortStepWidth = 10;
const BenchRow kHeads{"Port", "Step", "State"};
// The tally, the column heads, and the line that counts the rows left out.
constexpr int kFixedLines = 3;

// A text as wide as its column or wider still gets one space, so it never runs into the next
// column.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + ' ' : text + std::string(width - text.size(), ' ');
}

// "[6 of 10] Flashing kernel" -> "[6 of 10]"
std::string StepNumber(const std::string& step) {
    const std::size_t end = step.find(']');
    return end == std::string::npos ? step : step.substr(0, end + 1);
}

// In 80 columns a text of 80 characters is cut to 79. With columns at 0 nothing is cut, but
// trailing spaces still go, so padding cannot make a line wrap.
std::string Cut(std::string text, int columns) {
    // The last column is left free: a character there makes some terminals wrap.
    if (columns > 0 && text.size() >= static_cast<std::size_t>(columns)) text.resize(columns - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::string FormatRow(const BenchRow& row, std::size_t pathWidth, bool shortStep, int columns) {
    const std::string step = row.step.empty() ? "-" : row.step;
    return Cut(
        Padded(row.path, pathWidth) +
            (shortStep ? Padded(StepNumber(step), kShortStepWidth) : Padded(step, kStepWidth)) +
            row.state,
        columns);
}

std::vector<std::string> TableLines(const BenchTable& table, TerminalSize size) {
    // No lines at all means that the table does not fit, which RedrawLocked takes as the sign to
    // give the table up.
    if (size.columns > 0 && size.columns < kNarrowestTable) return {};
    // One row is kept for the cursor, which rests below the last line, so at least 4 rows are
    // needed.
    if (size.rows > 0 && size.rows - 1 < kFixedLines) return {};
    std::size_t pathWidth = kPathWidth;
    // The longest path sets the width for every row, with two spaces after it: 15 characters make
    // a column of 17.
    for (const BenchRow& row : table.rows) pathWidth = std::max(pathWidth, row.path.size() + 2);
    // Every row shortened alike, so that the columns stay under their heads.
    const auto tooWide = [&](const BenchRow& row) {
        // A row exactly as wide as the terminal is already too wide, since Cut would take its last
        // character.
        return size.columns > 0 && FormatRow(row, pathWidth).size() >= std::size_t(size.columns);
    };
    const bool shortStep =
        tooWide(kHeads) || std::any_of(table.rows.begin(), table.rows.end(), tooWide);
    std::vector<std::string> lines{Cut(table.tally, size.columns),
                                   FormatRow(kHeads, pathWidth, shortStep, size.columns)};
    std::size_t shown = table.rows.size();
    if (size.rows > 0 && lines.size() + shown > std::size_t(size.rows - 1)) {
        // With 10 rows, 9 lines can be used. Seven devices and the two head lines just fit; with
        // ten devices 6 are shown, and the ninth line says "and 4 more". The check on kFixedLines
        // above keeps this from going below 0.
        shown = size.rows - 1 - kFixedLines;
    }
    for (std::size_t i = 0; i < shown; ++i) {
        lines.push_back(FormatRow(table.rows[i], pathWidth, shortStep, size.columns));
    }
    if (shown < table.rows.size()) {
        lines.push_back(
            Cut("and " + std::to_string(table.rows.size() - shown) + " more", size.columns));
    }
    return lines;
}

// Rounds up: 100 characters in 80 columns take 2 rows. An empty line still takes one, and an
// unknown width counts as no wrapping.
int RowsTaken(std::size_t characters, int columns) {
    if (columns <= 0 || characters == 0) return 1;
    return static_cast<int>((characters + columns - 1) / columns);
}

BenchView::BenchView(std::ostream& out, bool table, std::function<TerminalSize()> size)
    : m_out(out), m_table(table), m_size(std::move(size)) {}

void BenchView::DeviceLine(const std::string& path, const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    // While the table is in use it stands in for these lines; they are printed only without it.
    if (m_table) return;
    m_out << path << ": " << line << std::endl;
}

void BenchView::Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_table) {
        m_out << text << std::endl;
        return;
    }
    const TerminalSize size = m_size ? m_size() : TerminalSize{};
    // The text goes where the table was and the table is drawn again under it, so notes scroll up
    // in order and the table stays last.
    EraseLocked(size.columns);
    m_out << text << '\n';
    if (m_showing) {
        RedrawLocked(size);
    } else {
        m_out.flush();
    }
}

void BenchView::Show(const BenchTable& table) {
    std::lock_guard<std::mutex> lock(m_lock);
    // After Settle the table is final, and a late Show must not draw another one.
    if (!m_table || m_settled) return;
    const TerminalSize size = m_size ? m_size() : TerminalSize{};
    // An unchanged table is left alone, but a new terminal size forces a redraw, because the rows
    // to show and the cuts depend on it.
    if (m_showing && table == m_shown && size.columns == m_drawnSize.columns &&
        size.rows == m_drawnSize.rows) {
        return;
    }
    // Both are set before the redraw: RedrawLocked draws m_shown, and clears m_showing if the
    // table does not fit.
    m_shown = table;
    m_showing = true;
    EraseLocked(size.columns);
    RedrawLocked(size);
}

void BenchView::Settle(const BenchTable& final) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_table && !m_settled) {
        const TerminalSize size = m_size ? m_size() : TerminalSize{};
        EraseLocked(size.columns);
        // A table without rows is just erased, leaving nothing on the screen.
        if (!final.rows.empty()) {
            m_shown = final;
            RedrawLocked(size);
        }
        m_out.flush();
    }
    // With the drawn lines forgotten, a later Note erases nothing and the final table stays where
    // it is.
    m_drawn.clear();
    m_showing = false;
    m_settled = true;
}

// Draws m_shown below the cursor, where the table was erased or never drawn.
void BenchView::RedrawLocked(TerminalSize size) {
    const std::vector<std::string> lines = TableLines(m_shown, size);
    if (lines.empty()) {
        m_showing = false;
        // This is for good: no later Show tries the table again, even in a larger terminal, and
        // DeviceLine starts to print.
        m_table = false;
        m_out << "The table does not fit this terminal (" << size.columns << " columns, "
              << size.rows << " rows): each device's progress follows as lines." << std::endl;
        return;
    }
    for (const std::string& line : lines) m_out << line << '\n';
    // EraseLocked needs these exact lines to work out how far up the table begins.
    m_drawn = lines;
    m_drawnSize = size;
    m_out.flush();
}

// The caller holds m_lock and passes the width as it is now, not the one the table was drawn at.
void BenchView::EraseLocked(int columns) {
    // Up to the table's first line, as the terminal has wrapped its lines at its width now,
    // and everything from there down cleared.
    int rows = 0;
    // A line of 60 characters drawn in 80 columns takes 2 rows once the terminal is narrowed to
    // 40.
    for (const std::string& line : m_drawn) rows += RowsTaken(line.size(), columns);
    // Nothing is sent for 0 rows, as terminals read a count of 0 as 1 and would wipe the line
    // above.
    if (rows > 0) m_out << "\x1b[" << rows << "F\x1b[J";
    m_drawn.clear();
}

}  // namespace cli
