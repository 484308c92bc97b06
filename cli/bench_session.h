// One session of the service bench: what its jobs (taking devices, following their runs, the
// table, Ctrl-C and the summary) share, all on the bench's one thread, and the session's rounds.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "cli/bench_device.h"
#include "cli/bench_listing.h"
#include "cli/bench_ports.h"
#include "cli/bench_sound.h"
#include "cli/bench_view.h"
#include "cli/options.h"
#include "cli/wait_deadline.h"
#include "platform/clock.h"
#include "recovery/image_checks.h"

namespace cli {

struct BenchSession {
    // images: the verdict every device's run gets.
    BenchSession(const Options& options, std::shared_ptr<recovery::SettledImageCheck> images);

    // A run is under way.
    bool Busy() const;
    // The devices that ended so.
    long Count(Outcome outcome) const;

    const Options& options;
    const std::shared_ptr<recovery::SettledImageCheck> images;
    BenchView view;
    BenchBoard board;  // the table's rows and tally
    const std::shared_ptr<platform::Clock> clock;
    const std::shared_ptr<BenchSound> sound;
    BenchListing listing;
    BenchPorts ports;
    // Each device wait's limit, and the bench's own wait while no run is under way.
    WaitDeadline wait;
    // Every device the bench met, in the order it met them: what the table and the summary say.
    std::list<BenchDevice> devices;
    // The devices left alone that are listed still, by port, as the summary has them.
    std::map<std::string, std::list<BenchDevice>::iterator> present;
    bool toldNoFastboot = false;
};

// Takes and recovers devices until none has run for --wait; the exit status. Leaves the
// process itself on Ctrl-C.
int RunSession(BenchSession& session);

}  // namespace cli
