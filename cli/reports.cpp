// The runner's own reports of a run.
#include "cli/reports.h"

#include <iostream>
#include <sstream>
#include <vector>

#include "cli/interrupt_policy.h"
#include "platform/console.h"
#include "ui/string_table.h"

namespace cli {
namespace {

using Kind = WatchedRunner::Kind;

// Enough to hold the client's error and its closing line.
constexpr std::size_t kShownOutputLines = 3;

// Both endings start with a space because they are appended straight after a finished sentence.
const char* const kLeftInFastboot =
    " The device was left in fastboot mode; run the recovery again.";
const char* const kLeftRebooting =
    " The device is rebooting; put it into fastboot mode again and run the recovery again.";

}  // namespace

std::string Seconds(int seconds) {
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string FailureDetail(const WatchedRunner::Report& report) {
    if (report.failedLine.empty()) return {};
    std::vector<std::string> lines;
    std::istringstream output(report.failedOutput);
    for (std::string line; std::getline(output, line);) {
        // getline splits at the line feed alone, so output with Windows line ends would keep a
        // carriage return on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are dropped before counting, so they do not use up the few lines that are
        // shown.
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    }
    std::string line = report.failedLine;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::string text = "fastboot said, for " + line + ":\n";
    if (lines.empty()) return text + "  (nothing)\n";
    // With five lines this gives 2, so the lines at 2, 3 and 4 are shown. The comparison is needed
    // because the sizes are unsigned: with two lines, the subtraction alone would wrap to a huge
    // index.
    const std::size_t first =
        lines.size() > kShownOutputLines ? lines.size() - kShownOutputLines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) text += "  " + lines[i] + '\n';
    return text;
}

std::string FailureNote(const WatchedRunner::Report& report) {
    std::string note = FailureDetail(report);
    // Text from FailureDetail ends in one line break, which is removed here. The guard matters
    // because pop_back on an empty string is undefined.
    if (!note.empty()) note.pop_back();
    return note;
}

// FinalRebootBegun is also true while that reboot is still being sent, so rebooted is asked for
// separately.
bool RanToTheEnd(const WatchedRunner::Report& report) {
    return report.rebooted && report.failedStep.empty() && FinalRebootBegun(report);
}

// The final reboot is told from earlier ones by the step written before it, compared as text:
// writtenStep has to be held in the form the string table gives for step 10, less its full stop.
bool FinalRebootBegun(const WatchedRunner::Report& report) {
    return (report.rebooted || report.running == Kind::kReboot) && report.writeFinished &&
           report.writtenStep == WithoutFullStop(LoadText(IDS_STEP_10).str());
}

void AlsoOnStandardError(const std::string& text) {
    if (platform::TerminalOf(stdout) != platform::Terminal::kNone ||
        platform::SamePlace(stdout, stderr)) {
        return;
    }
    std::cerr << text << std::endl;
}

// Meant for when no write or reboot is under way; Ending checks that first. The completed case is
// tested before the others because a full run also has a written step and a reboot, and would
// otherwise be reported as interrupted.
std::string WhereLeft(const WatchedRunner::Report& report) {
    if (RanToTheEnd(report)) {
        return "Completed: every step finished and the device was sent its final reboot.";
    }
    if (report.writtenStep.empty()) return "Interrupted before anything was written to the device.";
    std::string text = "Interrupted after " + report.writtenStep +
                       (report.writeFinished ? ", which finished" : ", which did not finish");
    if (report.rebooted) return text + ", and the reboot that followed it." + kLeftRebooting;
    return text + "." + kLeftInFastboot;
}

// Expects a write or reboot to be under way: whatever is not a reboot is worded as a write.
std::string CutShort(const WatchedRunner::Report& report) {
    if (report.running == Kind::kReboot) {
        return "Interrupted again: the reboot after " + report.runningStep + " was cut short." +
               kLeftRebooting;
    }
    return "Interrupted again: " + report.runningStep + " was cut short." + kLeftInFastboot;
}

std::string Ending(const WatchedRunner::Report& report, bool consoleClosed) {
    if (!Writing(report)) return WhereLeft(report);
    if (!consoleClosed) return CutShort(report);
    // fastboot has no console of its own and a process group of its own, so it outlives
    // the console that closed and the terminal that hung up.
    if (report.running == Kind::kReboot) {
        return "Interrupted: " + platform::ClosingCause() + " during the reboot after " +
               report.runningStep + ", which fastboot sends on its own." + kLeftRebooting;
    }
    // Worded apart from kLeftInFastboot because the write is still going on: the device will be in
    // fastboot mode only after it ends.
    return "Interrupted: " + platform::ClosingCause() + " during " + report.runningStep +
           ", which fastboot finishes on its own. The device is then left in fastboot mode; "
           "run the recovery again.";
}

}  // namespace cli
