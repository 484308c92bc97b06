// The bench's rounds: a listing when one is due, what it shows taken, every run followed, the
// table redrawn.
#include "cli/bench_session.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/bench_follow.h"
#include "cli/bench_interrupt.h"
#include "cli/bench_summary.h"
#include "cli/bench_table.h"
#include "cli/bench_taking.h"
#include "cli/terminal_size.h"
#include "fastboot/command_runner.h"
#include "platform/console.h"
#include "platform/sound.h"

namespace cli {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};
// While devices are being recovered and none waits, a new one is looked for less often: every
// listing starts fastboot, which scans the bus beside the runs' own writes.
constexpr int kBusyPollsPerListing = 5;

}  // namespace

BenchSession::BenchSession(const Options& options,
                           std::shared_ptr<recovery::SettledImageCheck> images)
    : options(options),
      images(std::move(images)),
      view(std::cout, platform::TerminalOf(stdout) == platform::Terminal::kEscapes,
           [] { return SizeOf(stdout); }),
      clock(platform::MakeSystemClock()),
      sound(std::make_shared<BenchSound>(options.sound ? platform::MakeSystemSound()
                                                       : platform::MakeSilentSound())),
      listing(std::make_shared<fastboot::HeldCommandRunner>(), BenchListing::SystemTiming()),
      wait(options.waitSeconds) {}

bool BenchSession::Busy() const {
    return std::any_of(devices.begin(), devices.end(),
                       [](const BenchDevice& device) { return device.run != nullptr; });
}

long BenchSession::Count(Outcome outcome) const {
    return std::count_if(devices.begin(), devices.end(),
                         [outcome](const BenchDevice& device) { return device.EndedAs(outcome); });
}

int RunSession(BenchSession& session) {
    platform::CatchInterrupt();
    for (int round = 0;; ++round) {
        if (platform::InterruptCount() > 0) Interrupted(session);
        if (!session.Busy() || round % kBusyPollsPerListing == 0) session.listing.Ask();
        for (const BenchListing::Listing& listing : session.listing.Take()) {
            TakeListed(session, listing);
        }
        for (BenchDevice& device : session.devices) Follow(session, device);
        ShowTable(session);
        const std::optional<int> idle = session.Busy() ? std::nullopt : std::optional<int>(0);
        if (session.wait.Over(idle, std::chrono::steady_clock::now())) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    // A listing that has not answered is not waited for.
    if (session.listing.InFlight()) platform::EndChildPrograms();
    return EndSession(session);
}

}  // namespace cli
