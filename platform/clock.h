// The time seam: pauses and the start of a run's threads.
// Threads start through the clock so that a virtual clock can schedule them in tests.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// A thread procedure: one untyped pointer in, an unsigned result out.
using ThreadProc = unsigned (*)(void* pParam);

class Clock {
  public:
    virtual ~Clock() = default;
    // Pauses the calling thread for nMilliseconds.
    virtual void Sleep(std::uint32_t nMilliseconds) = 0;
    // Starts pfnProc(pParam) on a new thread at once; the thread is never joined. False when
    // no thread could be started: pParam is then untouched and still the caller's.
    virtual bool BeginThread(ThreadProc pfnProc, void* pParam) = 0;
};

// Real time and detached OS threads.
std::shared_ptr<Clock> MakeSystemClock();

}  // namespace platform
