// The headless runner's children on Windows: it ends the commands it holds and no other
// program, and each child inherits no pipe but its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "fastboot/command_runner.h"
#include "platform/console.h"
#include "tests/support/wait_until.h"

namespace {

using fastboot::RunHeldCommand;
using testing_support::WaitUntil;

class HeldChildrenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(TAVIK_PROBE_DIR);
    }
    void TearDown() override {
        for (const std::string& marker : m_markers) std::filesystem::remove(marker);
        std::filesystem::current_path(m_previous);
    }
    // A marker file of this case's own: other cases run in the same folder meanwhile.
    std::string Marker(const std::string& what) {
        m_markers.push_back(what + "-" + std::to_string(std::random_device()()) + ".mark");
        return m_markers.back();
    }

  private:
    std::filesystem::path m_previous;
    std::vector<std::string> m_markers;
};

// A program this process started itself, not through the runner: to the system it looks just
// like one whose parent has exited and whose parent's ID this process now has.
class OtherProgram {
  public:
    explicit OtherProgram(std::wstring line) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &m_process);
    }
    ~OtherProgram() {
        if (!m_process.hProcess) return;
        TerminateProcess(m_process.hProcess, 0);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Running() const {
        return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
    }

  private:
    PROCESS_INFORMATION m_process = {};
};

TEST_F(HeldChildrenTest, EndsTheCommandsUnderWayAndNoOtherProgram) {
    const std::string other = Marker("other");
    const std::string held = Marker("held");
    OtherProgram program(L".\\runner_probe.exe linger " + std::wstring(other.begin(), other.end()) +
                         L" 120");
    ASSERT_TRUE(
        WaitUntil([&] { return std::filesystem::exists(other); }, "the other program to start"));

    // The command runs on a thread of its own, as a run's worker does; if it is never ended,
    // the thread is left behind rather than waited for.
    auto output = std::make_shared<std::promise<std::string>>();
    std::future<std::string> ended = output->get_future();
    std::thread([output, held] {
        output->set_value(
            RunHeldCommand(fastboot::Command(".\\runner_probe", {"linger", held, "120"})).str());
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(held); }, "the command to start"));

    platform::EndChildPrograms();
    EXPECT_EQ(ended.wait_for(testing_support::kWaitLimit), std::future_status::ready)
        << "waited 60 s for the ended command's output to end";
    EXPECT_TRUE(program.Running()) << "a program the runner did not start was ended";
}

TEST_F(HeldChildrenTest, StartsNoCommandOnceTheyAreEnded) {
    platform::EndChildPrograms();
    const std::string marker = Marker("late");
    EXPECT_EQ(RunHeldCommand(fastboot::Command(".\\runner_probe", {"mark", marker})).str(), "");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// At the service bench other threads hold the pipes of their own commands while this child
// starts; it inherits none of them, nor any other handle left inheritable.
TEST_F(HeldChildrenTest, ChildInheritsNoPipeButItsOwn) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&hRead, &hWrite, &inherited, 0));
    const std::string output =
        RunHeldCommand(fastboot::Command(".\\runner_probe", {"other-pipes"})).str();
    CloseHandle(hRead);
    CloseHandle(hWrite);
    EXPECT_EQ(output, "0 other pipe ends");
}

}  // namespace
