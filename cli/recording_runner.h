// The process seam as a transcript records it: each command as it is sent, with its time and
// whole output; a device wait as one entry with the number of polls it took.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "cli/transcript.h"
#include "fastboot/command_runner.h"

namespace cli {

class RecordingRunner final : public fastboot::CommandRunner {
  public:
    // findsDevice: whether a poll's output, as this runner sees it, ends the device wait.
    RecordingRunner(std::shared_ptr<fastboot::CommandRunner> inner,
                    std::shared_ptr<Transcript> transcript,
                    std::function<bool(const CString&)> findsDevice);

    fastboot::Reply Run(const fastboot::Command& command) override;
    bool CanStart(const CString& strCommand) override { return m_inner->CanStart(strCommand); }

  private:
    const std::shared_ptr<fastboot::CommandRunner> m_inner;
    const std::shared_ptr<Transcript> m_transcript;
    const std::function<bool(const CString&)> m_findsDevice;
    // Only the run's worker sends commands.
    int m_polls = 0;  // polls of the wait under way; 0 when none is
    std::chrono::steady_clock::time_point m_waitBegun;
};

}  // namespace cli
