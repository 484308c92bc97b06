// The virtual clock's scheduler: a parked thread runs only when the driver hands it the turn.
#include "tests/support/virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/wait_until.h"

namespace testing_support {
namespace {

// Runs real threads one at a time under a single mutex, in the order of their virtual wake-up
// times. BeginThread and Sleep queue a thread in m_parked; RunUntil takes the earliest entry,
// moves m_now to it, hands over the turn through m_running, and waits for -1, which says that the
// thread has parked again or ended. Destruction sets m_shutdown, so that parked threads throw
// ClockStopped and unwind before they are joined. Each thread finds its own id in t_id.
thread_local int t_id = -1;

// Thrown into parked threads when the clock goes away, so a test can end mid-run.
struct ClockStopped {};

unsigned RunSpawned(void* pParam) {
    // Takes ownership of the function that Spawn allocated, so it is freed even when ClockStopped
    // unwinds the body.
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(pParam));
    (*body)();
    return 0;
}

}  // namespace

VirtualClock::~VirtualClock() {
    {
        // The lock must be released before the joins, since every thread needs it to unwind.
        std::lock_guard<std::mutex> lock(m_lock);
        m_shutdown = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void VirtualClock::Park(std::unique_lock<std::mutex>& lock, int id, std::uint64_t at) {
    // m_order breaks ties: two threads due at 100 ms run in the order in which they were queued.
    m_parked.emplace(Wake{at, m_order++}, id);
    if (m_running == id) m_running = -1;
    m_changed.notify_all();
    WaitForTurn(lock, id);
}

void VirtualClock::WaitForTurn(std::unique_lock<std::mutex>& lock, int id) {
    m_changed.wait(lock, [&] { return m_running == id || m_shutdown; });
    if (m_shutdown) throw ClockStopped{};
}

void VirtualClock::TraceLocked(platform::ThreadProc pfnProc, const std::string& kind,
                               const std::string& detail) {
    const auto name = m_traceNames.find(pfnProc);
    if (m_trace && name != m_traceNames.end()) m_trace->Add(kind + ":" + name->second + detail);
}

void VirtualClock::Sleep(std::uint32_t nMilliseconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    const platform::ThreadProc pfnProc = m_procs[t_id];
    // Recorded before parking, so a pause cut short by shutdown still shows in SleepsOf. Even a
    // pause of 0 lets threads already due at m_now go first.
    m_sleeps.emplace_back(pfnProc, nMilliseconds);
    TraceLocked(pfnProc, "sleep", ":" + std::to_string(nMilliseconds));
    Park(lock, t_id, m_now + nMilliseconds);
}

void VirtualClock::FailThreadStarts(platform::ThreadProc pfnProc) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failingStarts.insert(pfnProc);
}

void VirtualClock::Trace(std::shared_ptr<EventLog> log,
                         std::map<platform::ThreadProc, std::string> names) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_trace = std::move(log);
    m_traceNames = std::move(names);
}

bool VirtualClock::BeginThread(platform::ThreadProc pfnProc, void* pParam) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_failingStarts.count(pfnProc)) return false;
    TraceLocked(pfnProc, "begin", "");
    const int id = m_nextId++;
    m_procs[id] = pfnProc;
    // The starter queues the new thread itself, under the lock, so its place does not depend on
    // when the system really starts it. It gets its first turn only after the starter sleeps or
    // ends.
    m_parked.emplace(Wake{m_now, m_order++}, id);
    ++m_live;
    m_threads.emplace_back([this, id, pfnProc, pParam] {
        t_id = id;
        std::unique_lock<std::mutex> turn(m_lock);
        try {
            WaitForTurn(turn, id);
            // The procedure runs without the lock because Sleep and BeginThread take it
            // themselves, and the mutex is not recursive.
            turn.unlock();
            pfnProc(pParam);
            turn.lock();
        } catch (const ClockStopped&) {
            // Unwound on the way out: the thread's own locals are released.
            if (!turn.owns_lock()) turn.lock();
        }
        --m_live;
        // A thread unwound by shutdown may not hold the turn, and must not take it from the one
        // that does.
        if (m_running == id) m_running = -1;
        m_changed.notify_all();
    });
    return true;
}

void VirtualClock::Spawn(std::function<void()> body) {
    BeginThread(RunSpawned, new std::function<void()>(std::move(body)));
}

void VirtualClock::RunUntil(std::uint64_t nLimitMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // A thread holds the turn while it is in a real call (a command, a window call); one
        // that never comes back cannot be unwound, so the test program ends instead of hanging.
        if (!m_changed.wait_for(lock, kWaitLimit, [&] { return m_running == -1; })) {
            GiveUpWaiting("a run's thread to come back from a real call and sleep or end",
                          kWaitLimit);
        }
        // With the turn free and nobody parked, no thread is left; m_now stays at the last
        // wake-up, not at the limit.
        if (m_parked.empty()) return;
        auto next = m_parked.begin();
        // With a limit of 500 and the next wake-up at 600, time stops at 500 and the entry stays
        // queued, so a later call can go on from there.
        if (next->first.at > nLimitMs) {
            m_now = nLimitMs;
            return;
        }
        m_now = next->first.at;
        m_running = next->second;
        // Erasing invalidates next, so its time and id are read first.
        m_parked.erase(next);
        m_changed.notify_all();
    }
}

void VirtualClock::RunUntilIdle() {
    RunUntil(kIdleLimitMs);
    const int live = LiveThreads();
    EXPECT_EQ(live, 0) << live << " threads still alive after " << kIdleLimitMs
                       << " ms of virtual time";
}

std::uint64_t VirtualClock::Now() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_now;
}

int VirtualClock::LiveThreads() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_live;
}

std::vector<std::uint32_t> VirtualClock::SleepsOf(platform::ThreadProc pfnProc) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::uint32_t> sleeps;
    for (const auto& [proc, ms] : m_sleeps) {
        if (proc == pfnProc) sleeps.push_back(ms);
    }
    return sleeps;
}

}  // namespace testing_support
