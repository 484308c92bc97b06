// Watching and braking the fastboot commands of a run.
#include "cli/watched_runner.h"

#include "fastboot/device_listing.h"
#include "recovery/recovery_sequence.h"

namespace cli {
namespace {

// What a released run's worker is told: enough to end its device wait, and a refusal.
fastboot::Reply Released(const fastboot::Command& command) {
    return fastboot::ReplyTo(command, command.kind() == fastboot::Command::Kind::kPoll
                                          ? CString(recovery::kExpectedDevice) + "\tfastboot\n"
                                          : CString("FAILED (the run was given up)\n"));
}

WatchedRunner::Kind Running(const fastboot::Command& command) {
    switch (command.kind()) {
        case fastboot::Command::Kind::kPoll:
            return WatchedRunner::Kind::kPoll;
        case fastboot::Command::Kind::kReboot:
            return WatchedRunner::Kind::kReboot;
        case fastboot::Command::Kind::kWrite:
            break;
    }
    return WatchedRunner::Kind::kWrite;
}

}  // namespace

std::string WithoutFullStop(std::string step) {
    if (!step.empty() && step.back() == '.') step.pop_back();
    return step;
}

bool WatchedRunner::FindsTheDevice(const CString& strOutput) {
    return fastboot::ListsOnly(strOutput, recovery::kExpectedDevice);
}

WatchedRunner::WatchedRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                             std::function<std::string()> stepShown,
                             std::function<std::string(const fastboot::Command&)> asRun)
    : m_inner(std::move(inner)), m_stepShown(std::move(stepShown)), m_asRun(std::move(asRun)) {}

fastboot::Reply WatchedRunner::Run(const fastboot::Command& command) {
    const Kind kind = Running(command);
    // Asked before m_lock is taken, so the callback may take locks of its own without nesting them
    // in this one.
    const std::string step = WithoutFullStop(m_stepShown());
    {
        std::unique_lock<std::mutex> lock(m_lock);
        HoldIfBraked(lock);
        if (m_released) return Released(command);
        m_report.running = kind;
        m_report.runningStep = step;
        m_report.begunAt = std::chrono::steady_clock::now();
        // Polls in a row count as one wait: miss, miss, hit raises waits by 1, and the next poll
        // after the hit begins another.
        if (kind == Kind::kPoll && !m_report.awaitingDevice) {
            m_report.awaitingDevice = true;
            ++m_report.waits;
        }
    }
    // Runs without the lock, so Now, Brake, WaitIdle and Release can act while the command is
    // under way. Brake does not stop it; it holds this thread once the command has ended.
    const fastboot::Reply reply = m_inner->Run(command);
    std::unique_lock<std::mutex> lock(m_lock);
    m_report.running = Kind::kNone;
    if (kind == Kind::kPoll) {
        m_report.awaitingDevice = !FindsTheDevice(reply.output);
    } else if (kind == Kind::kReboot) {
        m_report.rebooted = true;
    } else {
        m_report.writtenStep = step;
        m_report.writeFinished = reply.verdict == fastboot::Verdict::kFinished;
        // A reboot sent before this write says nothing about it, so the flag starts again with
        // each write, failed or not.
        m_report.rebooted = false;
        if (!m_report.writeFinished) {
            // A later successful write leaves these three in place; the next failed one replaces
            // them.
            m_report.failedStep = step;
            m_report.failedLine = m_asRun ? m_asRun(command) : command.Line();
            m_report.failedOutput = reply.output.str();
        }
    }
    // The result is recorded and waiters are woken before the hold, or WaitIdle would take a
    // finished command for a running one until its timeout.
    m_changed.notify_all();
    HoldIfBraked(lock);
    // After a release, a poll that found nothing would keep the worker waiting, so its reply is
    // swapped; a write or reboot keeps its true result.
    return m_released && kind == Kind::kPoll ? Released(command) : reply;
}

WatchedRunner::Report WatchedRunner::Now() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_report;
}

WatchedRunner::Report WatchedRunner::Brake() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_braked = true;
    return m_report;
}

WatchedRunner::Report WatchedRunner::WaitIdle(std::chrono::milliseconds nTimeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, nTimeout, [this] { return m_report.running == Kind::kNone; });
    return m_report;
}

void WatchedRunner::Release() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

// The wait gives the mutex up while the thread is held, so the other methods still work. The brake
// is never lifted; Release is the one way past it.
void WatchedRunner::HoldIfBraked(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return !m_braked || m_released; });
}

}  // namespace cli
