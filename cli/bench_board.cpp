// Keeping the bench's rows and tally as the bench tells what happens at its ports.
#include "cli/bench_board.h"

#include <cctype>
#include <string_view>

namespace cli {
namespace {

// Keeps the latest row of each port and a running count per outcome, and renders both as a table
// on request. A run enters with Taken, changes its row through Update and leaves with Ended, while
// NotFlashed and Forget post and withdraw a port without a run. Finished runs stay counted when
// their port is taken again, so the tally can exceed the number of rows.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The run of digits, or of other characters, that starts text.
std::string_view Chunk(std::string_view text) {
    // The first character always belongs to the chunk, so text must not be empty; PortBefore's
    // loop condition sees to that.
    std::size_t end = 1;
    while (end < text.size() && IsDigit(text[end]) == IsDigit(text[0])) ++end;
    return text.substr(0, end);
}

// Negative, zero or positive as the number left is smaller, equal or larger.
int CompareNumbers(std::string_view left, std::string_view right) {
    const auto significant = [](std::string_view digits) {
        const std::size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    left = significant(left);
    right = significant(right);
    // Without leading zeros the longer number is the larger, and equal lengths compare as text, so
    // no conversion can overflow however long the digits run.
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

}  // namespace

std::string PortName(const std::string& path) { return path.empty() ? "(no USB path)" : path; }

bool PortBefore(const std::string& left, const std::string& right) {
    std::string_view a = left;
    std::string_view b = right;
    while (!a.empty() && !b.empty()) {
        const std::string_view x = Chunk(a);
        const std::string_view y = Chunk(b);
        // For "1-10" and "1-2" the chunks "1" and "-" tie, then 10 against 2 puts "1-2" first,
        // where plain text order would not.
        const int order = IsDigit(x[0]) && IsDigit(y[0]) ? CompareNumbers(x, y) : x.compare(y);
        if (order != 0) return order < 0;
        a.remove_prefix(x.size());
        b.remove_prefix(y.size());
    }
    // A path that is the beginning of the other comes first: "1-1" before "1-1.2".
    if (a.empty() != b.empty()) return a.empty();
    // "1-02" and "1-2" name different ports all the same.
    return left < right;
}

void BenchBoard::Taken(const std::string& path) {
    m_ports[path] = {{path, "", ""}, BenchOutcome::kRunning};
    ++m_counts[BenchOutcome::kRunning];
}

void BenchBoard::Update(const std::string& path, std::string step, std::string state) {
    const auto it = m_ports.find(path);
    // A port without a row is ignored, and the outcome stays as it was.
    if (it != m_ports.end()) it->second.row = {path, std::move(step), std::move(state)};
}

void BenchBoard::Ended(const std::string& path, BenchOutcome outcome, std::string step,
                       std::string state) {
    const auto it = m_ports.find(path);
    // Only a run still counted as working is taken off that count; a port never taken still gets
    // its row and outcome here.
    if (it != m_ports.end() && it->second.outcome == BenchOutcome::kRunning) {
        --m_counts[BenchOutcome::kRunning];
    }
    m_ports[path] = {{path, std::move(step), std::move(state)}, outcome};
    ++m_counts[outcome];
}

void BenchBoard::NotFlashed(const std::string& path, std::string state) {
    // Never a port whose run is under way: the bench leaves that port's listings to the run.
    m_ports[path] = {{path, "", std::move(state)}, BenchOutcome::kNotFlashed};
    ++m_counts[BenchOutcome::kNotFlashed];
}

void BenchBoard::Forget(const std::string& path) {
    const auto it = m_ports.find(path);
    // Rows of running or finished devices stay; only a not-flashed notice can be withdrawn.
    if (it == m_ports.end() || it->second.outcome != BenchOutcome::kNotFlashed) return;
    --m_counts[BenchOutcome::kNotFlashed];
    m_ports.erase(it);
}

void BenchBoard::Over() { m_over = true; }

long BenchBoard::Count(BenchOutcome outcome) const {
    const auto it = m_counts.find(outcome);
    return it == m_counts.end() ? 0 : it->second;
}

BenchTable BenchBoard::Table() const {
    BenchTable table;
    const long working = Count(BenchOutcome::kRunning);
    if (working > 0) {
        table.tally = std::to_string(working) + " working";
    } else if (!m_over) {
        table.tally = "waiting for devices";
    }
    for (const BenchGroup& group : kBenchGroups) {
        const long count = Count(group.outcome);
        if (count == 0 && !group.alwaysCounted) continue;
        // The tally is still empty here when the bench is over and nothing is running, so the
        // first group gets no comma.
        if (!table.tally.empty()) table.tally += ", ";
        table.tally += std::to_string(count) + " " + group.counted;
    }
    for (const auto& [path, port] : m_ports) {
        table.rows.push_back(port.row);
        // Only the copy in the table gets the readable name; the key stays the raw path, which may
        // be empty.
        table.rows.back().path = PortName(path);
    }
    return table;
}

}  // namespace cli
