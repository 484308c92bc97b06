// A virtual clock that runs a run's threads one at a time in virtual-time order.
// Minutes of watchdog time pass in milliseconds, and every test sees the same interleaving.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tests/support/event_log.h"

namespace testing_support {

class VirtualClock final : public platform::Clock {
  public:
    // Far beyond any run a test makes, yet reached in a moment even by a watchdog that never
    // stops.
    static constexpr std::uint64_t kIdleLimitMs = 2 * 60 * 60 * 1000;

    ~VirtualClock() override;

    void Sleep(std::uint32_t nMilliseconds) override;
    bool BeginThread(platform::ThreadProc pfnProc, void* pParam) override;

    // Starts a scripted participant, scheduled like any other thread.
    void Spawn(std::function<void()> body);

    // From now on, starting a thread that runs pfnProc fails as when the system has no thread
    // left to give.
    void FailThreadStarts(platform::ThreadProc pfnProc);

    // From now on, records in log "begin:<name>" for every start of a thread that runs a named
    // procedure and "sleep:<name>:<ms>" for every pause such a thread asks for.
    void Trace(std::shared_ptr<EventLog> log, std::map<platform::ThreadProc, std::string> names);

    // Lets the threads run until none is left or the next wake-up lies beyond nLimitMs of
    // virtual time. Threads still asleep then are unwound when the clock is destroyed.
    void RunUntil(std::uint64_t nLimitMs);
    // Runs until no thread is left; a thread still alive at kIdleLimitMs fails the test.
    void RunUntilIdle();

    std::uint64_t Now() const;
    int LiveThreads() const;
    // The pauses that threads running pfnProc asked for, in order.
    std::vector<std::uint32_t> SleepsOf(platform::ThreadProc pfnProc) const;

  private:
    struct Wake {
        std::uint64_t at;
        std::uint64_t order;
        bool operator<(const Wake& other) const {
            return at != other.at ? at < other.at : order < other.order;
        }
    };
    void WaitForTurn(std::unique_lock<std::mutex>& lock, int id);
    void Park(std::unique_lock<std::mutex>& lock, int id, std::uint64_t at);
    void TraceLocked(platform::ThreadProc pfnProc, const std::string& kind,
                     const std::string& detail);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_now = 0;
    std::uint64_t m_order = 0;
    int m_nextId = 0;
    int m_running = -1;
    int m_live = 0;
    bool m_shutdown = false;
    std::map<Wake, int> m_parked;
    std::map<int, platform::ThreadProc> m_procs;
    std::vector<std::pair<platform::ThreadProc, std::uint32_t>> m_sleeps;
    std::vector<std::thread> m_threads;
    std::set<platform::ThreadProc> m_failingStarts;
    std::shared_ptr<EventLog> m_trace;
    std::map<platform::ThreadProc, std::string> m_traceNames;
};

}  // namespace testing_support
