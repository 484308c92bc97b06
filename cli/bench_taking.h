// Which listed device the service bench takes, and which it leaves alone and why: a Tavik QM
// in fastboot mode is taken as its port's rule allows (see bench_ports.h); one that may not be
// opened, that is listed without a USB path or in another mode is left alone, and named in
// the summary for as long as it stays listed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/bench_listing.h"
#include "cli/bench_ports.h"
#include "platform/cstring.h"

namespace cli {

struct BenchSession;

// Why a device listed at a port is left alone: what is said when it appears, and in the summary.
struct LeftAlone {
    std::string note;  // empty for a device back after a completed run: its port's line says it
    std::string ending;
    friend bool operator==(const LeftAlone&, const LeftAlone&) = default;
};

// The Tavik QMs of one listing but those at ports whose run is under way, which are that run's.
struct SortedListing {
    std::vector<std::string> inFastbootMode;  // their USB paths, for the ports' rule
    std::map<std::string, LeftAlone> alone;   // by USB path, empty for a device without one
};
SortedListing SortListing(const CString& text, const BenchPorts& ports);

// What one listing shows: the runs' waits over by then given up, the devices the ports' rule
// allows taken, and those left alone told.
void TakeListed(BenchSession& session, const BenchListing::Listing& listing);

}  // namespace cli
