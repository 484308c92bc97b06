// RunCommand against a tiny probe child: what it captures, and what it refuses to run.
#include "fastboot/command_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using fastboot::Command;
using fastboot::RunCommand;
using fastboot::RunHeldCommand;

// The probe child with these words.
Command Probe(std::vector<std::string> words) {
    return Command(".\\runner_probe", std::move(words));
}

class CommandRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(TAVIK_PROBE_DIR);
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

  private:
    std::filesystem::path m_previous;
};

struct Capture {
    const char* name;
    Command command;
    std::string expected;
};

// The dialog's runner and the headless runner's capture alike.
struct Runner {
    const char* name;
    CString (*run)(const Command&);
};
const Runner kRunners[] = {{"RunCommand", &RunCommand}, {"RunHeldCommand", &RunHeldCommand}};

class CaptureTest : public CommandRunnerTest,
                    public ::testing::WithParamInterface<std::tuple<Capture, Runner>> {};

TEST_P(CaptureTest, ReturnsWhatTheChildWrote) {
    const auto& [capture, runner] = GetParam();
    EXPECT_EQ(runner.run(capture.command).str(), capture.expected);
}

const Capture kCaptures[] = {
    {"nothing", Probe({"silent"}), ""},
    {"burst_of_250_bytes", Probe({"burst250"}), std::string(250, 'x')},
    {"nul_drops_the_rest_of_its_read", Probe({"nul"}), "abc"},
    {"stdout_and_stderr_in_pipe_order", Probe({"interleave"}),
     "out1\nerr1\nout2\nerr2\nout3\nerr3\n"},
#ifndef _WIN32
    // Wine hands a child without standard input its headless console instead.
    {"no_standard_input", Probe({"stdin"}), "no-input"},
#endif
    {"missing_executable", Command(".\\no_such_program", {"devices"}), ""},
};

INSTANTIATE_TEST_SUITE_P(Children, CaptureTest,
                         ::testing::Combine(::testing::ValuesIn(kCaptures),
                                            ::testing::ValuesIn(kRunners)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(CommandRunnerTest, CapturesMegabytesWhole) {
    const CString output = RunCommand(Probe({"large", "30000"}));
    EXPECT_EQ(output.GetLength(), 30000 * 100);
    EXPECT_EQ(output.Find("\n\n"), -1);
}

TEST_F(CommandRunnerTest, ChildReceivesTheLineUnquoted) {
#ifdef _WIN32
    // Windows passes the line through verbatim, its closing space included, also where the
    // runner names the program itself.
    for (const Runner& runner : kRunners) {
        EXPECT_EQ(runner.run(Probe({"args"})).str(), "[.\\runner_probe args ]") << runner.name;
        EXPECT_EQ(runner.run(Probe({"args", "a\\b", "c;d"})).str(),
                  "[.\\runner_probe args a\\b c;d ]")
            << runner.name;
    }
#else
    // The command's own words, never parsed by a shell; the fixed paths' backslashes become
    // slashes.
    EXPECT_EQ(RunCommand(Probe({"args"})).str(), "0 args");
    EXPECT_EQ(RunCommand(Probe({"args", "a\\b", "$(c)", "'d;e'"})).str(),
              "3 args[a/b][$(c)]['d;e']");
#endif
}

#ifdef _WIN32
TEST_F(CommandRunnerTest, ChildInheritsOnlyThePipesWriteEnd) {
    for (const Runner& runner : kRunners) {
        EXPECT_EQ(runner.run(Probe({"pipe-ends"})).str(), "output writes, 0 read ends")
            << runner.name;
    }
}
#endif

TEST_F(CommandRunnerTest, OverLongLineIsNeverRun) {
    // A marker of this case's own: ctest runs other cases in the same folder meanwhile.
    const std::string marker = "ran-" + std::to_string(std::random_device()()) + ".mark";
    // ".\runner_probe mark <marker> " plus padding plus the closing space.
    const std::string head = ".\\runner_probe mark " + marker + " ";
    const std::string fits(fastboot::kMaxCommandLine - head.size() - 1, 'p');
    const std::string tooLong = fits + "p";

    EXPECT_EQ(RunCommand(Probe({"mark", marker, tooLong})).str(), "");
    EXPECT_FALSE(std::filesystem::exists(marker));

    RunCommand(Probe({"mark", marker, fits}));
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
}

TEST(CommandLineTest, ReadsAreCutAtTheirFirstNul) {
    CString result;
    fastboot::AppendRead(result, "ab\0cd", 5);
    fastboot::AppendRead(result, "ef", 2);
    fastboot::AppendRead(result, "\0gh", 3);
    fastboot::AppendRead(result, "", 0);
    EXPECT_EQ(result.str(), "abef");
}

}  // namespace
