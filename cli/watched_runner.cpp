// Watching and braking the fastboot commands of a run.
#include "cli/watched_runner.h"

#include <sstream>

#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "recovery/recovery_sequence.h"

namespace cli {
namespace {

// What a released run's worker is told: enough to end its device wait, and a refusal.
const CString kReleasedPoll = CString(recovery::kExpectedDevice) + "\tfastboot\n";
const CString kReleasedCommand = "FAILED (the run was given up)\n";

}  // namespace

std::string WithoutFullStop(std::string step) {
    if (!step.empty() && step.back() == '.') step.pop_back();
    return step;
}

WatchedRunner::Kind WatchedRunner::KindOf(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;  // the program
    while (words >> verb && verb == "-s") words >> verb;
    if (verb == "devices") return Kind::kPoll;
    if (verb == "reboot") return Kind::kReboot;
    return Kind::kWrite;
}

bool WatchedRunner::FindsTheDevice(const CString& strOutput) {
    return fastboot::ListsOnly(strOutput, recovery::kExpectedDevice);
}

WatchedRunner::WatchedRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                             std::function<std::string()> stepShown,
                             std::function<std::string(const std::string&)> asRun)
    : m_inner(std::move(inner)), m_stepShown(std::move(stepShown)), m_asRun(std::move(asRun)) {}

CString WatchedRunner::Run(const CString& strCommand, const CString& strArgument) {
    const Kind kind = KindOf(strCommand.str());
    const std::string step = WithoutFullStop(m_stepShown());
    {
        std::unique_lock<std::mutex> lock(m_lock);
        HoldIfBraked(lock);
        if (m_released) return kind == Kind::kPoll ? kReleasedPoll : kReleasedCommand;
        m_report.running = kind;
        m_report.runningStep = step;
        m_report.begunAt = std::chrono::steady_clock::now();
        if (kind == Kind::kPoll && !m_report.awaitingDevice) {
            m_report.awaitingDevice = true;
            ++m_report.waits;
        }
    }
    const CString strOutput = m_inner->Run(strCommand, strArgument);
    std::unique_lock<std::mutex> lock(m_lock);
    m_report.running = Kind::kNone;
    if (kind == Kind::kPoll) {
        m_report.awaitingDevice = !FindsTheDevice(strOutput);
    } else if (kind == Kind::kReboot) {
        m_report.rebooted = true;
    } else {
        m_report.writtenStep = step;
        m_report.writeFinished = fastboot::JudgeStepOutput(strOutput) == 0;
        m_report.rebooted = false;
        if (!m_report.writeFinished) {
            m_report.failedStep = step;
            m_report.failedLine = m_asRun ? m_asRun(strCommand.str()) : strCommand.str();
            m_report.failedOutput = strOutput.str();
        }
    }
    m_changed.notify_all();
    HoldIfBraked(lock);
    return m_released && kind == Kind::kPoll ? kReleasedPoll : strOutput;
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

void WatchedRunner::HoldIfBraked(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return !m_braked || m_released; });
}

}  // namespace cli
