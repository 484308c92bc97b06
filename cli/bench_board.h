// What the service bench's table says: a row per port, by port in natural order, each showing
// the last device taken or met there, and the tally of every device of the session by how it
// stands. The summary groups the devices by the same outcomes, in the same words.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cli {

enum class BenchOutcome { kRunning, kCompleted, kFailed, kNotBack, kNotFlashed, kStopped };

// The outcomes in the order the summary and the tally give them.
struct BenchGroup {
    BenchOutcome outcome;
    const char* title;    // a summary group's heading
    const char* counted;  // a count's word: "2 completed"
    bool alwaysCounted;   // counted even when none: what every session is about
};
inline constexpr BenchGroup kBenchGroups[] = {
    {BenchOutcome::kCompleted, "Completed", "completed", true},
    {BenchOutcome::kFailed, "Failed", "failed", true},
    {BenchOutcome::kNotBack, "Did not come back", "did not come back", false},
    {BenchOutcome::kNotFlashed, "Not flashed", "not flashed", false},
    {BenchOutcome::kStopped, "Stopped by Ctrl-C", "stopped by Ctrl-C", false},
};

struct BenchRow {
    std::string path;   // "usb:1-2"
    std::string step;   // "[6 of 10] Flashing kernel"; empty before the first step
    std::string state;  // "writing", "completed", ...
    friend bool operator==(const BenchRow&, const BenchRow&) = default;
};

// The table as it stands: what the view draws.
struct BenchTable {
    std::string tally;  // "3 working, 12 completed, 1 failed, 2 not flashed"
    std::vector<BenchRow> rows;
    friend bool operator==(const BenchTable&, const BenchTable&) = default;
};

// How the table and the summary name a device listed without a USB path.
std::string PortName(const std::string& path);

// "usb:1-2" before "usb:1-10": numbers compared by value.
bool PortBefore(const std::string& left, const std::string& right);

class BenchBoard {
  public:
    // A run begins at the port: its row replaces the port's last one, which stays counted.
    void Taken(const std::string& path);
    // What the port's row says now.
    void Update(const std::string& path, std::string step, std::string state);
    // The port's run ended so; its row stays until the port is taken again.
    void Ended(const std::string& path, BenchOutcome outcome, std::string step, std::string state);
    // A device met at the port is not flashed: counted so, and its row says state.
    void NotFlashed(const std::string& path, std::string state);
    // The port's device not flashed is no longer counted: it is the one taken now.
    void Forget(const std::string& path);
    // The session is over: the tally no longer tells what it waits for.
    void Over();

    long Count(BenchOutcome outcome) const;
    BenchTable Table() const;

  private:
    struct Port {
        BenchRow row;
        BenchOutcome outcome = BenchOutcome::kRunning;
    };
    struct Before {
        bool operator()(const std::string& left, const std::string& right) const {
            return PortBefore(left, right);
        }
    };
    std::map<std::string, Port, Before> m_ports;
    std::map<BenchOutcome, long> m_counts;
    bool m_over = false;
};

}  // namespace cli
