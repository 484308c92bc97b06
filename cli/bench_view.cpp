// Drawing the service bench.
#include "cli/bench_view.h"

#include <algorithm>

namespace cli {
namespace {

constexpr std::size_t kPathWidth = 12;
constexpr std::size_t kStepWidth = 30;

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + ' ' : text + std::string(width - text.size(), ' ');
}

// "[6 of 10] Flashing kernel" -> "[6 of 10]"
std::string StepNumber(const std::string& step) {
    const std::size_t end = step.find(']');
    return end == std::string::npos ? step : step.substr(0, end + 1);
}

}  // namespace

std::string FormatRow(const BenchRow& row, std::size_t pathWidth, int columns) {
    const std::string step = row.step.empty() ? "-" : row.step;
    std::string text = Padded(row.path, pathWidth) + Padded(step, kStepWidth) + row.state;
    if (columns <= 0) return text;
    // The last column is left free: a character there makes some terminals wrap.
    const auto width = static_cast<std::size_t>(columns - 1);
    if (text.size() > width) {
        text = Padded(row.path, pathWidth) + Padded(StepNumber(step), 10) + row.state;
    }
    if (text.size() > width) text.resize(width);
    return text;
}

BenchView::BenchView(std::ostream& out, bool table, std::function<TerminalSize()> size)
    : m_out(out), m_table(table), m_size(std::move(size)) {}

void BenchView::DeviceLine(const std::string& path, const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_table) return;
    m_out << path << ": " << line << std::endl;
}

void BenchView::Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_table) {
        m_out << text << std::endl;
        return;
    }
    EraseTableLocked();
    m_out << text << '\n';
    DrawTableLocked();
}

void BenchView::Show(const std::vector<BenchRow>& rows) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_table || m_settled) return;
    const TerminalSize size = m_size ? m_size() : TerminalSize{};
    if (rows == m_rows && size.columns == m_drawnColumns) return;
    // One line is kept for the cursor below the table; the top row must stay on screen, or
    // the table could not be found again to be redrawn.
    const bool tooLow = size.rows > 0 && static_cast<int>(rows.size()) + 1 > size.rows;
    if (tooLow || (size.columns > 0 && size.columns < kNarrowestTable)) {
        EraseTableLocked();
        m_rows.clear();
        m_table = false;
        m_out << "The table does not fit this terminal (" << size.columns << " columns, "
              << size.rows << " rows): each device's progress follows as lines." << std::endl;
        return;
    }
    if (size.columns != m_drawnColumns) {
        // A row drawn for another width may have been rewrapped by the terminal: the table
        // is drawn afresh below it rather than erased by a count that may be wrong.
        m_rows.clear();
    }
    EraseTableLocked();
    m_rows = rows;
    m_drawnColumns = size.columns;
    DrawTableLocked();
}

void BenchView::Settle() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows.clear();
    m_settled = true;
}

void BenchView::EraseTableLocked() {
    // Up to the table's first row, and everything from there down cleared.
    if (!m_rows.empty()) m_out << "\x1b[" << m_rows.size() << "F\x1b[J";
}

void BenchView::DrawTableLocked() {
    std::size_t pathWidth = kPathWidth;
    for (const BenchRow& row : m_rows) pathWidth = std::max(pathWidth, row.path.size() + 2);
    for (const BenchRow& row : m_rows) m_out << FormatRow(row, pathWidth, m_drawnColumns) << '\n';
    m_out.flush();
}

}  // namespace cli
