// What fastboot prints for a flash, an erase or a reboot, as the steps judge it and the headless
// runner reports it: no crash, and no write passes unless its output says "finished" (in any
// capitals) and nowhere "FAILED".
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "cli/reports.h"
#include "cli/watched_runner.h"
#include "fastboot/fastboot_steps.h"
#include "fuzz/captured_output.h"
#include "fuzz/property.h"

namespace {

using fuzz::Require;

// Answers every command with the same output.
class Answering final : public fastboot::CommandRunner {
  public:
    explicit Answering(CString strOutput) : m_strOutput(std::move(strOutput)) {}
    fastboot::Reply Run(const fastboot::Command& command) override {
        // No process starts: ReplyTo makes the reply from the command and the fixed text.
        return fastboot::ReplyTo(command, m_strOutput);
    }

  private:
    CString m_strOutput;
};

// Takes its own copy, because the text is lowered in place.
bool SaysFinished(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("finished") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString strOutput = fuzz::CapturedOutput(data, size);
    // This verdict on the bare text is the yardstick for each step and for the report below.
    const int nVerdict = fastboot::JudgeStepOutput(strOutput);
    Require(nVerdict == 0 || nVerdict == -1, "a verdict is 0 or -1");
    // The check runs one way: a -1 is accepted whatever the text says. "FAILED" is looked for in
    // capitals alone, "finished" in any.
    if (nVerdict == 0) {
        Require(
            SaysFinished(strOutput.str()) && strOutput.str().find("FAILED") == std::string::npos,
            "a write passes only when fastboot said it finished and nowhere FAILED");
    }

    // Every step, through the runner that the headless runner watches.
    auto answering = std::make_shared<Answering>(strOutput);
    cli::WatchedRunner watched(answering, [] { return std::string("[6 of 10] Flashing kernel."); });
    fastboot::FastbootSteps steps(watched);
    const CString strFolder = ".\\fastboot_images\\";
    // Four of the flash steps stand for the rest; they differ only in the catalogue row they send.
    for (auto step :
         {&fastboot::FastbootSteps::FlashResizeBootloader, &fastboot::FastbootSteps::FlashFwbl1,
          &fastboot::FastbootSteps::FlashKernel, &fastboot::FastbootSteps::FlashUserdata}) {
        Require((steps.*step)(strFolder) == nVerdict, "every flash step judges alike");
    }
    // The erase has to stay the last write sent, since the failure detail is checked below for
    // naming its command.
    Require(steps.EraseFat() == nVerdict, "the erase judges as the flash steps do");
    steps.RebootDevice();

    // Read after the reboot on purpose: the report must still tell of the erase, so a reboot may
    // not replace a write's result.
    const cli::WatchedRunner::Report report = watched.Now();
    Require(report.writeFinished == (nVerdict == 0), "the runner's report agrees with the verdict");
    const std::string detail = cli::FailureDetail(report);
    Require(detail.empty() == (nVerdict == 0), "a failure detail stands under a failed write only");
    // A failed write gives one heading line and then the quoted lines. Empty output cannot say
    // "finished", so it fails too and still needs at least one line under the heading.
    if (!detail.empty()) {
        std::istringstream lines(detail);
        std::string line;
        std::getline(lines, line);
        Require(line.rfind("fastboot said, for fastboot\\fastboot erase fat", 0) == 0,
                "the detail names the failed command");
        int nShown = 0;
        // The heading is already taken from the stream, so nShown counts the indented lines alone.
        for (; std::getline(lines, line); ++nShown) {
            Require(line.rfind("  ", 0) == 0, "fastboot's lines are indented under it");
        }
        Require(nShown >= 1 && nShown <= 3, "one to three of fastboot's lines are shown");
    }
    return 0;
}
