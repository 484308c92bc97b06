// The manual page and --version follow the runner: every option of --help is in the manual,
// and the version is the project's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// No std::regex here: GCC 12 warns inside <regex> under the address sanitizer.
bool IsNameChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '-'; }

// The option named at text[at] ("-C", "--wait"), or "" when none starts there.
std::string OptionAt(const std::string& text, std::size_t at) {
    std::size_t letter = at + 1;
    if (letter < text.size() && text[letter] == '-') ++letter;
    if (at >= text.size() || text[at] != '-' || letter >= text.size() ||
        !std::isalpha(static_cast<unsigned char>(text[letter]))) {
        return {};
    }
    std::size_t end = letter;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    return text.substr(at, end - at);
}

// Every option in text that stands after white space, "[" or "|", in order.
std::vector<std::string> OptionsIn(const std::string& text) {
    std::vector<std::string> options;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool after = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])) ||
                           text[at - 1] == '[' || text[at - 1] == '|';
        const std::string name = after ? OptionAt(text, at) : std::string();
        if (name.empty()) continue;
        options.push_back(name);
        at += name.size() - 1;
    }
    return options;
}

bool HasWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !IsNameChar(text[at - 1])) &&
            (end == text.size() || !IsNameChar(text[end])))
            return true;
    }
    return false;
}

// The manual's text with roff's escaped hyphens made plain.
std::string ManualText() {
    std::ifstream file(TAVIK_MANUAL_PAGE);
    std::ostringstream read;
    read << file.rdbuf();
    std::string text = read.str();
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The option a bold roff line begins with (".B --wait", ".BR [ --sound ]"), or "".
std::string ManualOption(const std::string& line) {
    for (const char* macro : {".B ", ".BI ", ".BR ", ".RB "}) {
        const std::string prefix = macro;
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t at = prefix.size();
        if (at < line.size() && line[at] == '[') ++at;
        if (at < line.size() && line[at] == ' ') ++at;
        return OptionAt(line, at);
    }
    return {};
}

TEST(ManualPageTest, NamesEveryOptionOfTheHelpText) {
    const std::string manual = ManualText();
    ASSERT_FALSE(manual.empty()) << TAVIK_MANUAL_PAGE;
    const std::vector<std::string> options = OptionsIn(cli::kUsage);
    for (const std::string& name : options) {
        EXPECT_TRUE(HasWord(manual, name)) << name << " is in --help but not in the manual page";
    }
    EXPECT_GE(options.size(), 6u);
}

TEST(ManualPageTest, EveryOptionOfTheManualIsUnderstood) {
    const std::string manual = ManualText();
    int options = 0;
    std::istringstream lines(manual);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = ManualOption(line);
        if (name.empty()) continue;
        ++options;
        const std::vector<std::string> args = {name, "1"};
        const cli::Parsed parsed = cli::ParseOptions(
            name == "-C" || name == "--wait" || name == "--log" ? args
                                                                : std::vector<std::string>{name});
        EXPECT_EQ(parsed.error, "") << name << " is in the manual page but not understood";
    }
    EXPECT_GE(options, 6);
}

// The text from the first start after at up to the first end after that, or "".
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) return {};
    return text.substr(from, text.find(end, from + start.size()) - from);
}

// The rule opens every device with a fastboot interface, to the user at the seat alone: both
// texts say so, and neither promises a Tavik QM to every user of the computer.
TEST(ManualPageTest, TheUdevRuleIsDescribedAsWhatItDoes) {
    std::string help = Between(cli::kUsage, "  --install-udev-rule\n", "  --help");
    std::replace(help.begin(), help.end(), '\n', ' ');
    const std::string manual = Between(ManualText(), ".B --install-udev-rule\n", ".TP");
    for (const std::string& text : {help, manual}) {
        ASSERT_FALSE(text.empty());
        std::string words;
        for (char c : text) {
            if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
        }
        EXPECT_NE(words.find("the user at the seat"), std::string::npos) << words;
        EXPECT_NE(words.find("any USB device"), std::string::npos) << words;
        EXPECT_NE(words.find("fastboot interface"), std::string::npos) << words;
        EXPECT_EQ(words.find("users reach"), std::string::npos) << words;
    }
}

// The runner's exit statuses: those --help lists ("Exit status: 0 completed, 1 ...") are
// those of the manual's EXIT STATUS, before the ones of --install-udev-rule.
TEST(ManualPageTest, ListsTheExitStatusesOfTheHelpText) {
    std::string help = Between(cli::kUsage, "Exit status: ", "\n\n");
    std::replace(help.begin(), help.end(), '\n', ' ');
    std::set<int> helpStatuses;
    for (std::size_t at = 0; at < help.size(); ++at) {
        const bool listed = help.compare(at, 2, ": ") == 0 || help.compare(at, 2, ", ") == 0;
        if (listed && at + 2 < help.size() &&
            std::isdigit(static_cast<unsigned char>(help[at + 2]))) {
            helpStatuses.insert(std::stoi(help.substr(at + 2)));
        }
    }
    std::set<int> manualStatuses;
    std::istringstream lines(Between(ManualText(), ".SH EXIT STATUS", ".PP\nWith"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[3]))) {
            manualStatuses.insert(std::stoi(line.substr(3)));
        }
    }
    EXPECT_EQ(helpStatuses, manualStatuses);
    EXPECT_EQ(helpStatuses.count(8), 1u);
}

TEST(ManualPageTest, VersionIsTheProjects) {
    EXPECT_EQ(std::string(cli::kVersion), "tavik-recovery-cli " TAVIK_PROJECT_VERSION "\n");
    const cli::Parsed parsed = cli::ParseOptions({"--version"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.version);
    EXPECT_FALSE(parsed.options.help);
}

}  // namespace
