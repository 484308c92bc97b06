// How a fastboot command is built, and how what it printed is judged.
#include "fastboot/command.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace fastboot {
namespace {

// Only text is folded to lower case, so lowerWord must come in lower case already or it never
// matches.
bool ContainsIgnoringCase(const std::string& text, const std::string& lowerWord) {
    auto it = std::search(
        text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

}  // namespace

Command::Command(std::string program, std::vector<std::string> words, Kind kind)
    : m_program(std::move(program)), m_words(std::move(words)), m_kind(kind) {}

Command Command::Devices() { return Command(kFastboot, {"devices"}, Kind::kPoll); }

Command Command::Reboot() { return Command(kFastboot, {"reboot"}, Kind::kReboot); }

// The folder and the image name are joined with nothing between them, so strFolder has to end in
// its own separator. A row with a null image, such as an erase, stays at two words.
Command Command::Step(const StepRow& row, const CString& strFolder) {
    std::vector<std::string> words = {row.verb, row.partition};
    if (row.image) words.push_back(strFolder.str() + row.image);
    return Command(kFastboot, std::move(words), Kind::kWrite);
}

// The pair goes in front of the verb, since fastboot reads -s as an option before its command; a
// second call would add a second pair.
Command Command::ForDevice(const std::string& usbPath) const {
    Command selected = *this;
    selected.m_words.insert(selected.m_words.begin(), {"-s", usbPath});
    return selected;
}

Command Command::WithUsbPaths() const {
    Command listing = *this;
    listing.m_words.push_back("-l");
    return listing;
}

std::vector<std::string> Command::Argv() const {
    std::vector<std::string> argv = {m_program};
    argv.insert(argv.end(), m_words.begin(), m_words.end());
    return argv;
}

// Words are not quoted, so one holding a space looks like two here; Argv keeps them apart.
std::string Command::Text() const {
    std::string text = m_program;
    for (const std::string& word : m_words) text += " " + word;
    return text;
}

std::string Command::Line() const { return Text() + " "; }

// Line's closing space counts too, so Text may have at most 1022 characters.
bool Command::Fits() const { return Line().size() <= static_cast<std::size_t>(kMaxCommandLine); }

int JudgeStepOutput(const CString& strOutput) {
    // Older clients print "finished" even after a refused write, newer ones "Finished" on
    // success only; "FAILED" is what both print for a refusal.
    const bool finished = ContainsIgnoringCase(strOutput.str(), "finished");
    // Output with neither word, even an empty one, also gives -1.
    const bool failed = strOutput.Find("FAILED") >= 0;
    return finished && !failed ? 0 : -1;
}

// A write that could not be run leaves empty output, and so is judged kFailed.
Reply ReplyTo(const Command& command, CString strOutput) {
    if (command.kind() != Command::Kind::kWrite) return {std::move(strOutput), Verdict::kNotJudged};
    const Verdict verdict = JudgeStepOutput(strOutput) == 0 ? Verdict::kFinished : Verdict::kFailed;
    return {std::move(strOutput), verdict};
}

}  // namespace fastboot
