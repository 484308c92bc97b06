// The manual page and --version follow the runner: every option of --help is in the manual,
// and the version is the project's.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/cli_options.h"

namespace {

// The manual's text with roff's escaped hyphens made plain.
std::string ManualText() {
    std::ifstream file(TAVIK_MANUAL_PAGE);
    std::ostringstream text;
    text << file.rdbuf();
    return std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
}

TEST(ManualPageTest, NamesEveryOptionOfTheHelpText) {
    const std::string manual = ManualText();
    ASSERT_FALSE(manual.empty()) << TAVIK_MANUAL_PAGE;
    const std::string usage = cli::kUsage;
    const std::regex option(R"((^|[\s\[|])(--?[A-Za-z][A-Za-z-]*))");
    int options = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        ++options;
        EXPECT_TRUE(
            std::regex_search(manual, std::regex("(^|[^A-Za-z-])" + name + "([^A-Za-z-]|$)")))
            << name << " is in --help but not in the manual page";
    }
    EXPECT_GE(options, 6);
}

TEST(ManualPageTest, EveryOptionOfTheManualIsUnderstood) {
    const std::string manual = ManualText();
    const std::regex option(R"(^\.(?:B|BI|BR|RB) \[? ?(--?[A-Za-z][A-Za-z-]*))");
    int options = 0;
    std::istringstream lines(manual);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, option)) continue;
        const std::string name = match[1];
        ++options;
        const std::vector<std::string> args = {name, "1"};
        const cli::Parsed parsed = cli::ParseOptions(
            name == "-C" || name == "--wait" ? args : std::vector<std::string>{name});
        EXPECT_EQ(parsed.error, "") << name << " is in the manual page but not understood";
    }
    EXPECT_GE(options, 6);
}

TEST(ManualPageTest, VersionIsTheProjects) {
    EXPECT_EQ(std::string(cli::kVersion), "tavik-recovery-cli " TAVIK_PROJECT_VERSION "\n");
    const cli::Parsed parsed = cli::ParseOptions({"--version"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.version);
    EXPECT_FALSE(parsed.options.help);
}

}  // namespace
