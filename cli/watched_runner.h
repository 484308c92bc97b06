// The process seam as the headless runner watches it: which command runs, what the device
// was last sent, whether a device wait is under way, and a brake that starts no further command.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "fastboot/command_runner.h"

namespace cli {

class WatchedRunner final : public fastboot::CommandRunner {
  public:
    // What is under way: nothing, or a command of that kind.
    enum class Kind { kNone, kPoll, kWrite, kReboot };

    // What the device was sent; steps are the headings shown, e.g. "[6 of 10] Flashing kernel".
    struct Report {
        Kind running = Kind::kNone;                     // the command under way
        std::string runningStep;                        // the step shown when it began
        std::chrono::steady_clock::time_point begunAt;  // when it, or the last one, began
        std::string writtenStep;      // the step of the last flash or erase; empty before one
        bool writeFinished = false;   // that write reported success
        bool rebooted = false;        // a reboot was sent after it
        bool awaitingDevice = false;  // polls go on and none has found the device yet
        int waits = 0;                // device waits begun so far
        std::string failedStep;       // the last write that failed: its step,
        std::string failedLine;       // its command line, as it was run
        std::string failedOutput;     // and what fastboot printed for it
    };

    // True when a poll's output ends the run's device wait.
    static bool FindsTheDevice(const CString& strOutput);

    // stepShown tells the step heading on screen when a command begins; asRun, the command
    // line as the system runs it (by default the command's line).
    WatchedRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                  std::function<std::string()> stepShown,
                  std::function<std::string(const fastboot::Command&)> asRun = {});

    fastboot::Reply Run(const fastboot::Command& command) override;
    bool CanStart(const CString& strCommand) override { return m_inner->CanStart(strCommand); }

    Report Now();
    // From now on no command starts, and the thread whose command ends is held for good: the
    // caller reports and leaves the process. Returns the report at that moment.
    Report Brake();
    // Waits until no command runs or nTimeout has passed.
    Report WaitIdle(std::chrono::milliseconds nTimeout);
    // Gives the run up for good: from now on no command reaches fastboot, and a held thread
    // goes on. A poll answers that the device is there and any other command that it failed,
    // so the run's worker comes to its failure end at once and its threads end with it.
    void Release();

  private:
    void HoldIfBraked(std::unique_lock<std::mutex>& lock);

    const std::shared_ptr<fastboot::CommandRunner> m_inner;
    const std::function<std::string()> m_stepShown;
    const std::function<std::string(const fastboot::Command&)> m_asRun;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_braked = false;
    bool m_released = false;
    Report m_report;
};

// A step heading as the runner names it: "[6 of 10] Flashing kernel".
std::string WithoutFullStop(std::string step);

}  // namespace cli
