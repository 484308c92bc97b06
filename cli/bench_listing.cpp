// The service bench's shared listing and the device waits that read it.
#include "cli/bench_listing.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "cli/device_runner.h"
#include "cli/watched_runner.h"

namespace cli {
namespace {

class SystemTiming final : public BenchListing::Timing {
  public:
    // The steady clock, which changes to the system's date or time do not move, so neither the
    // pace nor a wait's limit jumps with them.
    BenchListing::Clock::time_point Now() override { return BenchListing::Clock::now(); }
    void SleepUntil(BenchListing::Clock::time_point at) override {
        std::this_thread::sleep_until(at);
    }
};

}  // namespace

// Shared with the listing thread, which outlives the bench until the process ends.
struct BenchListing::Shared {
    Shared(std::shared_ptr<fastboot::CommandRunner> runner, std::shared_ptr<Timing> clock)
        : console(std::move(runner)), timing(std::move(clock)) {}

    const std::shared_ptr<fastboot::CommandRunner> console;
    const std::shared_ptr<Timing> timing;
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool inFlight = false;
    std::uint64_t started = 0;
    std::optional<Clock::time_point> lastBegun;
    std::vector<Listing> untaken;
    // Plain pointers, kept valid by the ports themselves: each adds itself when built and removes
    // itself when destroyed, both under the lock.
    std::set<Port*> ports;

    // A port with an unread answer wants no listing, so a run busy elsewhere doesn't keep fastboot
    // scanning. Call with the lock held.
    bool WantedLocked() const {
        return asked || std::any_of(ports.begin(), ports.end(), [](const Port* port) {
                   return port->m_waiting && !port->m_answer && !port->m_gaveUp && !port->m_closed;
               });
    }

    void Loop() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return WantedLocked(); });
            // The pace counts from one beginning to the next. If the last listing began at 5.000 s
            // and one is wanted at 5.030 s, the thread sleeps until 5.100 s. It sleeps without the
            // lock, then checks again, as the port that wanted the listing may have closed
            // meanwhile.
            if (lastBegun && timing->Now() < *lastBegun + kPace) {
                const Clock::time_point next = *lastBegun + kPace;
                held.unlock();
                timing->SleepUntil(next);
                held.lock();
                continue;
            }
            Listing listing;
            listing.number = ++started;
            lastBegun = timing->Now();
            asked = false;
            inFlight = true;
            // Run without the lock, so Ask, Take, Close and GiveUpIfOver go on working however
            // long fastboot takes.
            held.unlock();
            listing.text = console->Run(fastboot::Command::Devices().WithUsbPaths()).output;
            listing.taken = timing->Now();
            held.lock();
            inFlight = false;
            // Ports copy the listing first; the original is then moved to the bench's own queue.
            for (Port* port : ports) port->Offer(listing);
            untaken.push_back(std::move(listing));
            changed.notify_all();
        }
    }
};

std::shared_ptr<BenchListing::Timing> BenchListing::SystemTiming() {
    // Qualified because inside the class the bare name means this function, not the clock type.
    return std::make_shared<cli::SystemTiming>();
}

BenchListing::BenchListing(std::shared_ptr<fastboot::CommandRunner> console,
                           std::shared_ptr<Timing> timing)
    : m_shared(std::make_shared<Shared>(std::move(console), std::move(timing))) {
    // The thread holds its own share of the state, so that outlives the BenchListing object.
    std::thread([shared = m_shared] { shared->Loop(); }).detach();
}

void BenchListing::Ask() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    // The listing under way will reach Take as well, so no second one is asked for.
    if (m_shared->inFlight) return;
    m_shared->asked = true;
    m_shared->changed.notify_all();
}

std::vector<BenchListing::Listing> BenchListing::Take() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return std::exchange(m_shared->untaken, {});
}

bool BenchListing::InFlight() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return m_shared->inFlight;
}

BenchListing::Clock::time_point BenchListing::Now() { return m_shared->timing->Now(); }

std::shared_ptr<BenchListing::Port> BenchListing::PortOf(
    std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath,
    std::optional<Clock::duration> waitLimit) {
    return std::make_shared<Port>(m_shared, std::move(inner), std::move(usbPath), waitLimit);
}

BenchListing::Port::Port(std::shared_ptr<Shared> shared,
                         std::shared_ptr<fastboot::CommandRunner> inner, std::string usbPath,
                         std::optional<Clock::duration> waitLimit)
    : m_shared(std::move(shared)),
      m_inner(std::move(inner)),
      m_usbPath(std::move(usbPath)),
      m_waitLimit(waitLimit) {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->ports.insert(this);
}

BenchListing::Port::~Port() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->ports.erase(this);
}

// Commands other than polls go straight to inner, without the lock. A poll opens a wait if none is
// open, wakes the listing thread and blocks until it has an answer or the port is closed.
fastboot::Reply BenchListing::Port::Run(const fastboot::Command& command) {
    if (command.kind() != fastboot::Command::Kind::kPoll) return m_inner->Run(command);
    std::unique_lock<std::mutex> lock(m_shared->lock);
    if (!m_waiting && !m_answer && !m_gaveUp) {
        m_waiting = true;
        m_waitBegun = m_shared->timing->Now();
        // Bars the listing already begun. With 7 under way at the first poll, m_after is 7, so 7
        // is refused and 8 is the first to count.
        m_after = m_shared->started;
    }
    // The listing's thread may be waiting for someone to want a listing.
    m_shared->changed.notify_all();
    // Once the wait is given up even an unread answer is held back, so the run can't go on with a
    // device the bench has written off; only Close ends the poll.
    m_shared->changed.wait(lock, [this] { return m_closed || (m_answer && !m_gaveUp); });
    if (m_closed) return fastboot::ReplyTo(command, CString());
    return fastboot::ReplyTo(command, std::exchange(m_answer, std::nullopt)->text);
}

// The limit itself is already too late: with a wait begun at 100 s and a limit of 60 s, a listing
// taken at 160 s doesn't count. Without a limit, a wait is not over at any time.
bool BenchListing::Port::OverAt(Clock::time_point at) const {
    return m_waiting && m_waitLimit && at >= m_waitBegun + *m_waitLimit;
}

// An answer not yet read that misses the device gives way to a newer listing.
void BenchListing::Port::Offer(const Listing& listing) {
    if (!m_waiting || m_gaveUp || m_closed || listing.number <= m_after) return;
    if (OverAt(listing.taken)) {
        m_gaveUp = true;
        return;
    }
    m_after = listing.number;
    m_answer = listing;
    // Finding the device ends the wait at once, before the poll reads the answer, so a slow reader
    // is not given up afterwards.
    if (WatchedRunner::FindsTheDevice(ListingOf(listing.text, m_usbPath))) m_waiting = false;
}

// Lets the bench end a wait while no listing comes in, as when fastboot hangs. The result sticks,
// so later calls give true whatever time they pass.
bool BenchListing::Port::GiveUpIfOver(Clock::time_point at) {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    if (!m_gaveUp && OverAt(at)) m_gaveUp = true;
    return m_gaveUp;
}

void BenchListing::Port::Close() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_closed = true;
    m_shared->changed.notify_all();
}

}  // namespace cli
