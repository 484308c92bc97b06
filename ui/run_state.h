// The state a recovery run's threads share with the dialog, and the services they use.
// Owned jointly by the dialog and every run thread, so it outlives whichever ends last.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/cstring.h"
#include "platform/keep_awake.h"
#include "platform/sound.h"
#include "ui/image_check.h"
#include "ui/window.h"

namespace ui {

struct RunServices {
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::Sound> sound;
    std::shared_ptr<fastboot::CommandRunner> runner;
    // Null: the images are never checked.
    std::shared_ptr<ImageCheck> images{};
    // Null: nothing keeps the computer awake.
    std::shared_ptr<platform::Wakefulness> wakefulness{};
};

class RunState {
  public:
    RunState(std::shared_ptr<Window> window, RunServices services);

    // Idle seconds counted by the watchdog; negative stops it (only -1 is written).
    std::atomic<std::int32_t> m_nIdleSeconds{0};
    // While true the busy-sound loop keeps playing.
    std::atomic<bool> m_bBusySound{false};

    platform::Clock& Clock() const { return *m_services.clock; }
    platform::Sound& Sound() const { return *m_services.sound; }
    fastboot::CommandRunner& Runner() const { return *m_services.runner; }
    ImageCheck* Images() const { return m_services.images.get(); }
    // Keeps the computer awake until the hold is let go of; null where nothing can.
    std::shared_ptr<void> KeepAwake() const {
        return m_services.wakefulness ? m_services.wakefulness->Hold() : nullptr;
    }

    // Appends strText to the run's log, shows the log (with ".. Setup." behind it when
    // bShowSetupSuffix), scrolls to its end and resets the idle counter.
    void AppendLog(CString strText, bool bShowSetupSuffix);
    // The same for a report of the run nSerial's own watchdog, but nothing at all once that run
    // has ended: decided under the append's lock, so the run's end cannot slip in between.
    void AppendLogForRun(std::uint32_t nSerial, CString strText, bool bShowSetupSuffix);
    // The run's end: forgets its log (the window keeps showing it), then stops the watchdog.
    void EndRun();
    CString GetLog() const;
    // Shows strNote below what a run last showed in the log box (alone when none has), without
    // making it part of a run's log: what became of Install Driver, which belongs to no run. A
    // run's next text replaces it.
    void ShowNote(const CString& strNote);

    // One watchdog tick: adds 1 unless the counter is negative. Returns the new count, or the
    // negative value left untouched.
    std::int32_t TickIdle();

    // Each run has its own serial, so threads of an ended run can tell they are stale.
    std::uint32_t NextRunSerial() { return ++m_nRunSerial; }
    std::uint32_t RunSerial() const { return m_nRunSerial.load(); }

    // Window calls; once the window is detached they are skipped.
    void ShowText(const CString& strText);
    void FocusLog();
    void EnableButton(Button button, bool bEnable);
    void DetachWindow();

  private:
    std::shared_ptr<Window> CurrentWindow() const;
    // Sets the idle counter back to 0, unless it is negative: a stopped watchdog stays stopped.
    void ResetIdle();
    void AppendLocked(const CString& strText, bool bShowSetupSuffix);

    const RunServices m_services;
    std::atomic<std::uint32_t> m_nRunSerial{0};

    mutable std::mutex m_windowLock;  // guards the pointer only, never held across a call
    std::shared_ptr<Window> m_window;

    mutable std::mutex m_logLock;  // one append, build and show at a time
    CString m_strLog;
    CString m_strShown;  // what the window was last given, guarded by m_logLock
};

// The thread parameter block: what the worker and the watchdog receive.
struct ThreadParams {
    std::shared_ptr<RunState> state;
};

// For a thread that reads its block once, at its start: takes the state and frees the block.
inline std::shared_ptr<RunState> TakeThreadParams(void* pParam) {
    const std::unique_ptr<ThreadParams> params(static_cast<ThreadParams*>(pParam));
    return params->state;
}

}  // namespace ui
