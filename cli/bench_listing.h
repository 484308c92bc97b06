// The service bench's one device listing, `fastboot devices -l`, which the bench's look for new
// devices and every device waiting for itself read. A real fastboot scans the whole USB bus for
// each listing, beside the other devices' writes, so the listings begin at least kPace apart
// however many devices wait. They run on a thread of their own: a fastboot that does not answer
// must not keep the bench from its Ctrl-C, nor a device from its --wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fastboot/command_runner.h"

namespace cli {

class BenchListing {
  public:
    using Clock = std::chrono::steady_clock;
    // Ten listings a second at most. One took 3 ms (median; 16 ms at most) with Debian's
    // fastboot and no device, so the bus is left alone nearly all the time.
    static constexpr std::chrono::milliseconds kPace{100};

    // The clock the pace keeps to; tests give one of their own.
    class Timing {
      public:
        virtual ~Timing() = default;
        virtual Clock::time_point Now() = 0;
        virtual void SleepUntil(Clock::time_point at) = 0;
    };
    static std::shared_ptr<Timing> SystemTiming();

    struct Listing {
        std::uint64_t number = 0;  // from 1, in the order the listings began
        Clock::time_point taken;   // when its output ended
        CString text;
    };

    class Port;

    BenchListing(std::shared_ptr<fastboot::CommandRunner> console, std::shared_ptr<Timing> timing);

    // The bench looks for devices: a listing begins as soon as the pace allows, unless one is
    // under way.
    void Ask();
    // The listings answered since the last call, in order.
    std::vector<Listing> Take();
    bool InFlight();
    Clock::time_point Now();

    // The process seam of one device's run: its polls read this listing, its other commands go
    // to inner. waitLimit: how long each of its device waits may last.
    std::shared_ptr<Port> PortOf(std::shared_ptr<fastboot::CommandRunner> inner,
                                 std::string usbPath, std::optional<Clock::duration> waitLimit);

  private:
    struct Shared;
    const std::shared_ptr<Shared> m_shared;
};

// A device wait begins with the first poll after another command and ends with the poll that
// finds the device alone at its port, in fastboot mode. Its first poll is answered by a listing
// begun after it, each later one by the listing after the last it read, so no listing from
// before a reboot passes for the device's return. A listing counts for a wait only when it was
// taken within the wait's limit; once the limit has passed, the wait is over, whatever listing is
// under way.
class BenchListing::Port final : public fastboot::CommandRunner {
  public:
    Port(std::shared_ptr<Shared> shared, std::shared_ptr<fastboot::CommandRunner> inner,
         std::string usbPath, std::optional<Clock::duration> waitLimit);
    ~Port() override;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // A poll ("fastboot\fastboot devices -l") answers the whole listing; it waits for one, and
    // for good once its wait is given up, until Close.
    fastboot::Reply Run(const fastboot::Command& command) override;
    bool CanStart(const CString& strCommand) override { return m_inner->CanStart(strCommand); }

    // True once the wait under way is over at `at`, its limit passed without a listing taken by
    // then finding the device; it stays given up.
    bool GiveUpIfOver(Clock::time_point at);
    // From now on a poll returns at once, with nothing.
    void Close();

  private:
    friend struct Shared;
    // Under the shared lock: the wait is over at `at`.
    bool OverAt(Clock::time_point at) const;
    // Under the shared lock: the listing thread hands over a listing.
    void Offer(const Listing& listing);

    const std::shared_ptr<Shared> m_shared;
    const std::shared_ptr<fastboot::CommandRunner> m_inner;
    const std::string m_usbPath;
    const std::optional<Clock::duration> m_waitLimit;
    // Under the shared lock.
    bool m_waiting = false;
    Clock::time_point m_waitBegun;
    std::uint64_t m_after = 0;  // the next poll reads a listing numbered above this
    std::optional<Listing> m_answer;
    bool m_gaveUp = false;
    bool m_closed = false;
};

}  // namespace cli
