// A device the service bench met, and its run: the very run of a single device, with a window,
// transcript, runner, sound and watchdog of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/bench_board.h"
#include "cli/bench_listing.h"
#include "cli/bench_ports.h"
#include "cli/bench_sound.h"
#include "cli/bench_view.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/watched_runner.h"

namespace cli {

using Outcome = BenchOutcome;

// Dropped when the run ends, which lets go of all it holds.
struct DeviceRun {
    std::shared_ptr<TerminalWindow> window;     // the run's log, line by line
    std::shared_ptr<TerminalWindow> logWindow;  // the same into the transcript, with --log
    std::shared_ptr<Transcript> transcript;
    std::shared_ptr<BenchListing::Port> port;  // its commands, and its waits in the listing
    std::shared_ptr<WatchedRunner> runner;
    std::shared_ptr<BenchSound::DeviceSound> sound;

    void Close() {
        window->Close();
        if (logWindow) logWindow->Close();
    }
    void Record(const std::string& text) const {
        if (transcript) transcript->Note(text);
    }
};

struct BenchDevice {
    std::string path;                        // empty for a device listed without one
    std::unique_ptr<DeviceRun> run;          // null once ended, and for a device left alone
    Outcome outcome = Outcome::kNotFlashed;  // how it ended, once run is null
    std::string ending;                      // what the summary says of it; empty for a completion
    std::vector<std::string> detail;         // lines below that: fastboot's last words for a step
    std::string transcriptCut;               // why its transcript is incomplete; empty when whole
    bool portEnded = false;                  // its port follows the rule of its run's end

    bool EndedAs(Outcome as) const { return !run && outcome == as; }
    // Taken for a run, rather than left alone.
    bool Taken() const { return run || outcome != Outcome::kNotFlashed; }
};

struct BenchSession;

// Starts the device's run; a device whose run cannot start has ended as failed.
void StartRun(BenchSession& session, BenchDevice& device);

// The run's last words and its row are settled: its port follows the rule, its transcript's
// state goes into the summary, and everything the run held is let go.
void End(BenchSession& session, BenchDevice& device, Outcome outcome, BenchRow row);

}  // namespace cli
