// The headless runner's options: what each spelling sets, and one-line errors.
#include <gtest/gtest.h>

#include "cli/options.h"

namespace {

using cli::ParseOptions;

// Passes argument lists straight to ParseOptions and compares the options or the error it returns,
// so no process or device is needed. Two tests cover the defaults and all options at once; two
// tables then cover spellings that must parse and mistakes that must not. An empty error means
// success, so the tests of good input look at it along with the values.
TEST(CliOptionsTest, DefaultsWorkHereAndWaitForEver) {
    const cli::Parsed parsed = ParseOptions({});
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_EQ(parsed.options.folder, ".");
    EXPECT_FALSE(parsed.options.waitSeconds.has_value());
    EXPECT_FALSE(parsed.options.sound || parsed.options.check || parsed.options.help);
}

TEST(CliOptionsTest, EveryOptionTogether) {
    const cli::Parsed parsed =
        ParseOptions({"-C", "/tmp/folder", "--wait", "30", "--sound", "--check", "--help", "--log",
                      "run.txt", "--all", "--install-udev-rule", "--version"});
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.options.folder, "/tmp/folder");
    // waitSeconds is optional: had it stayed empty, this comparison would fail rather than read a
    // missing value.
    EXPECT_EQ(parsed.options.waitSeconds, 30);
    EXPECT_EQ(parsed.options.log, "run.txt");
    EXPECT_TRUE(parsed.options.sound && parsed.options.check && parsed.options.help);
    EXPECT_TRUE(parsed.options.all && parsed.options.installUdevRule && parsed.options.version);
}

struct GoodCase {
    std::vector<std::string> args;
    int waitSeconds;
    // Empty where the arguments give no log.
    const char* log;
};

class CliOptionSpellingTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(CliOptionSpellingTest, SetsTheValue) {
    const cli::Parsed parsed = ParseOptions(GetParam().args);
    // Stops here on an error, so that its text is reported and not the values that follow from it.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.waitSeconds, GetParam().waitSeconds);
    EXPECT_EQ(parsed.options.log, GetParam().log);
}

// A value may hold a space or begin with a dash: "-dash.txt" after --log is the file's name, not
// an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Spellings, CliOptionSpellingTest,
    ::testing::Values(GoodCase{{"--wait", "5"}, 5, ""}, GoodCase{{"--wait=5"}, 5, ""},
                      // The last of a repeated option counts.
                      GoodCase{{"--wait", "5", "--wait=7"}, 7, ""},
                      GoodCase{{"--wait=1", "--log=a b.txt"}, 1, "a b.txt"},
                      GoodCase{{"--wait", "2", "--log", "-dash.txt"}, 2, "-dash.txt"}));

struct BadCase {
    std::vector<std::string> args;
    // The whole message, compared exactly.
    const char* error;
};

class CliOptionErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(CliOptionErrorTest, GivesOneLine) {
    const cli::Parsed parsed = ParseOptions(GetParam().args);
    EXPECT_EQ(parsed.error, GetParam().error);
    // Holds new rows to one line too, should an expected text contain a line end.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

// An empty value counts as a missing one, so "--wait=" gets a different message from "--wait 0".
// "-3" is taken as the value of --wait and then refused for its range. In the --all row, --log
// takes "logs", which leaves "usb:1-2" as the unknown word.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CliOptionErrorTest,
    ::testing::Values(
        BadCase{{"--verbose"}, "unknown option '--verbose'"},
        BadCase{{"extra"}, "unknown option 'extra'"}, BadCase{{"-C"}, "option -C needs a value"},
        BadCase{{"--wait"}, "option --wait needs a value"},
        BadCase{{"--wait", "0"}, "--wait takes a whole number of seconds above 0, not '0'"},
        BadCase{{"--wait", "5s"}, "--wait takes a whole number of seconds above 0, not '5s'"},
        BadCase{{"--wait", "-3"}, "--wait takes a whole number of seconds above 0, not '-3'"},
        BadCase{{"--wait="}, "option --wait needs a value"},
        BadCase{{"--log"}, "option --log needs a value"},
        BadCase{{"--log", ""}, "option --log needs a value"},
        BadCase{{"--all", "--log", "logs", "usb:1-2"}, "unknown option 'usb:1-2'"},
        // Found by fuzzing: a word's own line ends and terminal controls are shown, not sent.
        BadCase{{"x\ny"}, "unknown option 'x\\ny'"},
        BadCase{{"--wait", "1\r\x1b[2J"},
                "--wait takes a whole number of seconds above 0, not '1\\r\\x1b[2J'"}));

}  // namespace
