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

}  // namespace

std::string FormatRow(const BenchRow& row) {
    return Padded(row.path, kPathWidth) + Padded(row.step.empty() ? "-" : row.step, kStepWidth) +
           row.state;
}

BenchView::BenchView(std::ostream& out, bool table) : m_out(out), m_table(table) {}

void BenchView::DeviceLine(const std::string& path, const std::string& line) {
    if (m_table) return;
    std::lock_guard<std::mutex> lock(m_lock);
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
    if (!m_table || m_settled || rows == m_rows) return;
    EraseTableLocked();
    m_rows = rows;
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
    for (const BenchRow& row : m_rows) m_out << FormatRow(row) << '\n';
    m_out.flush();
}

}  // namespace cli
