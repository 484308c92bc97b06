// Recording a run's commands in its transcript.
#include "cli/recording_runner.h"

#include "cli/watched_runner.h"
#include "fastboot/fastboot_steps.h"

namespace cli {

RecordingRunner::RecordingRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                                 std::shared_ptr<Transcript> transcript,
                                 std::function<bool(const CString&)> findsDevice)
    : m_inner(std::move(inner)),
      m_transcript(std::move(transcript)),
      m_findsDevice(std::move(findsDevice)) {}

CString RecordingRunner::Run(const CString& strCommand, const CString& strArgument) {
    std::string line = fastboot::JoinCommandLine(strCommand, strArgument).str();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const WatchedRunner::Kind kind = WatchedRunner::KindOf(line);
    const auto begun = std::chrono::steady_clock::now();
    if (kind == WatchedRunner::Kind::kPoll) {
        // Polls follow each other without pause: one entry per wait, not per poll.
        if (m_polls == 0) {
            m_waitBegun = begun;
            m_transcript->Note("waiting for the device, polling with: " + line);
        }
        const CString strOutput = m_inner->Run(strCommand, strArgument);
        ++m_polls;
        if (m_findsDevice(strOutput)) {
            m_transcript->Note("device found after " + std::to_string(m_polls) +
                               (m_polls == 1 ? " poll" : " polls") + " in " +
                               SecondsTaken(std::chrono::steady_clock::now() - m_waitBegun));
            m_polls = 0;
        }
        return strOutput;
    }
    m_transcript->CommandBegun(line);
    const CString strOutput = m_inner->Run(strCommand, strArgument);
    const std::string verdict = kind == WatchedRunner::Kind::kReboot        ? "not judged (reboot)"
                                : fastboot::JudgeStepOutput(strOutput) == 0 ? "verdict: finished"
                                                                            : "verdict: FAILED";
    m_transcript->CommandEnded(std::chrono::steady_clock::now() - begun, strOutput, verdict);
    return strOutput;
}

}  // namespace cli
