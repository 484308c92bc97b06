// A fake process seam for one thread: answers every command with one canned output, judged as
// a real fastboot's would be, and keeps the commands it was sent.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fastboot/command_runner.h"

namespace testing_support {

class CannedRunner final : public fastboot::CommandRunner {
  public:
    explicit CannedRunner(std::string output) : m_output(std::move(output)) {}

    fastboot::Reply Run(const fastboot::Command& command) override {
        sent.push_back(command);
        return fastboot::ReplyTo(command, CString(m_output));
    }

    // The lines of the commands sent, as fastboot on Windows sees them.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const fastboot::Command& command : sent) lines.push_back(command.Line());
        return lines;
    }

    std::vector<fastboot::Command> sent;

  private:
    std::string m_output;
};

}  // namespace testing_support
