// Recording a run's commands in its transcript.
#include "cli/recording_runner.h"

namespace cli {

RecordingRunner::RecordingRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                                 std::shared_ptr<Transcript> transcript,
                                 std::function<bool(const CString&)> findsDevice)
    : m_inner(std::move(inner)),
      m_transcript(std::move(transcript)),
      m_findsDevice(std::move(findsDevice)) {}

fastboot::Reply RecordingRunner::Run(const fastboot::Command& command) {
    const std::string line = command.Text();
    const auto begun = std::chrono::steady_clock::now();
    if (command.kind() == fastboot::Command::Kind::kPoll) {
        // Polls follow each other without pause: one entry per wait, not per poll.
        if (m_polls == 0) {
            // Takes the time from before the first poll was sent, so the wait reported below
            // includes that poll's own duration.
            m_waitBegun = begun;
            m_transcript->Note("waiting for the device, polling with: " + line);
        }
        const fastboot::Reply reply = m_inner->Run(command);
        ++m_polls;
        // The same test that ends the device wait has to be used here, or the entry would close
        // too early or stay open.
        if (m_findsDevice(reply.output)) {
            m_transcript->Note("device found after " + std::to_string(m_polls) +
                               (m_polls == 1 ? " poll" : " polls") + " in " +
                               SecondsTaken(std::chrono::steady_clock::now() - m_waitBegun));
            // Zero marks that no wait is under way, so the next poll opens a new entry with its
            // own start time.
            m_polls = 0;
        }
        return reply;
    }
    // Noted before the command is sent, so that a command which never returns still stands in the
    // transcript.
    m_transcript->CommandBegun(line);
    const fastboot::Reply reply = m_inner->Run(command);
    // Any verdict other than the two named here is recorded as a failure.
    const std::string verdict =
        reply.verdict == fastboot::Verdict::kNotJudged  ? "not judged (reboot)"
        : reply.verdict == fastboot::Verdict::kFinished ? "verdict: finished"
                                                        : "verdict: FAILED";
    m_transcript->CommandEnded(std::chrono::steady_clock::now() - begun, reply.output, verdict);
    return reply;
}

}  // namespace cli
