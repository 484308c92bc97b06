// Console text helpers for the simulator tests: running a line through RunCommand,
// normalising line ends and timings, and cutting captured transcripts.
#include "tests/simulator/console_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "fastboot/command_runner.h"
#include "tests/simulator/platform_expectations.h"
#include "tests/support/fakes.h"

namespace simulator_tests {

// Splits a command line at white space, hands the first word to RunCommand as the program and the
// rest as its arguments, and returns the captured text; a blank line runs nothing and gives empty
// text. Lf and MaskTimes then walk such text once by index, replacing line ends and timings so
// that it can be compared. FixtureUntil supplies the expected side of such a comparison.
std::string RunLine(const std::string& strCommandLine) {
    std::vector<std::string> words;
    std::istringstream line(strCommandLine);
    for (std::string word; line >> word;) words.push_back(word);
    if (words.empty()) return std::string();
    const std::string program = words.front();
    words.erase(words.begin());
    return fastboot::RunCommand(fastboot::Command(program, words)).str();
}

std::string Lf(const std::string& strText) {
    const std::string lineEnd = NativeLineEnd();
    std::string text;
    for (std::size_t i = 0; i < strText.size();) {
        // The whole line end is tried first, so a CR LF pair becomes one newline and just a stray
        // CR or LF reaches the check below.
        if (strText.compare(i, lineEnd.size(), lineEnd) == 0) {
            text += '\n';
            i += lineEnd.size();
            continue;
        }
        if (strText[i] == '\n' || strText[i] == '\r') {
            ADD_FAILURE() << "a line end other than the platform's at " << i << " in:\n" << strText;
        }
        text += strText[i++];
    }
    return text;
}

std::string MaskTimes(const std::string& strText) {
    const auto digit = [&](std::size_t i) {
        return i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i]));
    };
    std::string text;
    for (std::size_t i = 0; i < strText.size();) {
        std::size_t end = i;
        while (digit(end)) ++end;
        // The length test comes before the indexing. In "0.001s" end is 1, the dot stands there,
        // the s at 5, and the scan resumes at 6.
        const bool bTime = end > i && end + 4 < strText.size() && strText[end] == '.' &&
                           digit(end + 1) && digit(end + 2) && digit(end + 3) &&
                           strText[end + 4] == 's';
        if (bTime) {
            text += "#.###s";
            i = end + 5;
        } else {
            text += strText[i++];
        }
    }
    return text;
}

std::string FixtureUntil(const std::string& strName, const std::string& strUntil) {
    const std::string text = testing_support::Fixture(strName);
    if (strUntil.empty()) return text;
    const std::size_t at = text.find(strUntil);
    // The failure is not fatal, and substr then returns the whole transcript.
    EXPECT_NE(at, std::string::npos) << strName << " holds no \"" << strUntil << "\"";
    return text.substr(0, at);
}

}  // namespace simulator_tests
