// tavik-recovery-cli.exe as a user starts it, against the simulator as fastboot\fastboot.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/user_folder_copy.h"
#include "tests/support/planted_libraries_win32.h"
#include "tests/support/wait_until.h"

namespace {

using testing_support::UserFolderCopy;
using testing_support::WaitUntil;

struct Outcome {
    DWORD status = static_cast<DWORD>(-1);
    std::string output;  // stdout and stderr together
};

// Far above what each wait takes, even under wine on a loaded machine.
constexpr DWORD kLimitMs = 60000;
constexpr DWORD kRunLimitMs = 150000;  // a whole run

// The runner of a folder, started with arguments in the current directory; its output is read
// as it comes. Ended, if it still runs, when the test is over.
class Runner {
  public:
    struct Start {
        DWORD flags = CREATE_NO_WINDOW;  // without it, the runner shares this test's console
        HANDLE output = nullptr;         // its standard output, when not the pipe
    };

    Runner(const std::filesystem::path& folder, const std::wstring& arguments, Start start) {
        SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
        HANDLE hWrite = nullptr;
        if (!CreatePipe(&m_read, &hWrite, &security, 0)) return;
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = start.output ? start.output : hWrite;
        startup.hStdError = hWrite;
        const std::wstring program = (folder / L"tavik-recovery-cli.exe").wstring();
        std::wstring line = L"\"" + program + L"\" " + arguments;
        // The runner and all it starts in a job, so that what still runs at the end is ended
        // whole, and with it every holder of the pipe.
        m_job = CreateJobObjectW(nullptr, nullptr);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                           start.flags | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &m_process)) {
            AssignProcessToJobObject(m_job, m_process.hProcess);
            ResumeThread(m_process.hThread);
        }
        CloseHandle(hWrite);
        m_reader = std::thread([this] {
            char buffer[4096];
            DWORD nRead = 0;
            while (ReadFile(m_read, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_output.append(buffer, nRead);
            }
            m_bOutputEnded = true;
        });
    }
    ~Runner() {
        if (m_job) TerminateJobObject(m_job, 1);
        if (m_process.hProcess) {
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
        // The pipe ends once the runner, and every fastboot it started, has ended.
        if (m_reader.joinable()) m_reader.join();
        if (m_read) CloseHandle(m_read);
        if (m_job) CloseHandle(m_job);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    HANDLE Process() const { return m_process.hProcess; }
    DWORD Id() const { return m_process.dwProcessId; }
    // What it has written so far.
    std::string Output() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_output;
    }
    // All it wrote: the pipe ends once the runner and every fastboot it started have ended.
    // Those still running at the limit fail the test and are ended, so that the pipe ends.
    std::string AllOutput() {
        if (!m_reader.joinable()) return Output();
        const std::string what = "the output to end (the runner and every fastboot it started)";
        EXPECT_TRUE(WaitUntil([this] { return m_bOutputEnded.load(); }, what));
        if (!m_bOutputEnded) TerminateJobObject(m_job, 1);
        m_reader.join();
        return Output();
    }
    // The exit status, or nothing when the runner still runs once limitMs have passed.
    std::optional<DWORD> Ended(DWORD limitMs) const {
        DWORD status = 0;
        if (!m_process.hProcess || WaitForSingleObject(m_process.hProcess, limitMs) != 0 ||
            !GetExitCodeProcess(m_process.hProcess, &status)) {
            return std::nullopt;
        }
        return status;
    }

  private:
    PROCESS_INFORMATION m_process = {};
    HANDLE m_job = nullptr;
    HANDLE m_read = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_bOutputEnded{false};
    std::mutex m_lock;
    std::string m_output;
};

// Runs the runner of folder to its end.
Outcome RunCli(const std::filesystem::path& folder, const std::wstring& arguments) {
    Runner runner(folder, arguments, {});
    Outcome outcome;
    const std::optional<DWORD> status = runner.Ended(kRunLimitMs);
    if (!status) {
        outcome.output = "(the runner had not ended after 150 s) " + runner.Output();
        return outcome;
    }
    outcome.status = *status;
    outcome.output = runner.AllOutput();
    return outcome;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command lines as fastboot receives them: written with backslashes, ended by a space.
const char* const kAllCalls =
    "fastboot\\fastboot devices \n"
    "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot_recover_partition_ver.bin \n"
    "fastboot\\fastboot reboot \n"
    "fastboot\\fastboot devices \n"
    "fastboot\\fastboot devices \n"
    "fastboot\\fastboot flash fwbl1 .\\fastboot_images\\bl\\bl1.bin \n"
    "fastboot\\fastboot flash bl2 .\\fastboot_images\\bl\\bl2.bin \n"
    "fastboot\\fastboot flash tzsw .\\fastboot_images\\bl\\tzsw.bin \n"
    "fastboot\\fastboot flash bootloader .\\fastboot_images\\u-boot.bin \n"
    "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel \n"
    "fastboot\\fastboot flash ramdisk .\\fastboot_images\\r58-ramdisk.img \n"
    "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img \n"
    "fastboot\\fastboot flash userdata .\\fastboot_images\\r58-userdata.img \n"
    "fastboot\\fastboot erase fat \n"
    "fastboot\\fastboot reboot \n";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A console of this test's own, shared by the runners it starts without CREATE_NO_WINDOW.
bool OwnConsole() {
    FreeConsole();
    return AllocConsole();
}

// Greek and Chinese: no ANSI code page holds both.
const wchar_t* const kForeignName =
    L"\u0391\u03bd\u03ac\u03ba\u03c4\u03b7\u03c3\u03b7-\u6062\u590d";

TEST(CliWindowsTest, RecoversInAFolderNamedOutsideTheCodePage) {
    UserFolderCopy copy("foreign-source");
    const std::filesystem::path folder = copy.Root().parent_path() / kForeignName;
    std::filesystem::remove_all(folder);
    std::filesystem::copy(copy.Root(), folder, std::filesystem::copy_options::recursive);

    const Outcome outcome = RunCli(folder, L"-C \"" + folder.wstring() + L"\"");
    const std::string calls = ReadFile(folder / "fastboot" / "calls.log");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(outcome.status, 0u) << outcome.output;
    // The images are checked against the demo folder's manifest first, through CNG.
    EXPECT_EQ(outcome.output.rfind(
                  "Checking the images...\r\nPlease connect a Tavik QM in fastboot mode.\r\n"
                  "Connected\r\n",
                  0),
              0u)
        << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, "\r\nReboot device.\r\nCompleted.\r\n")) << outcome.output;
    EXPECT_EQ(calls, kAllCalls) << outcome.output;
}

TEST(CliWindowsTest, RefusedWriteFailsTheRunWithoutTheFinalReboot) {
    UserFolderCopy folder("windows-refused");
    folder.Scenario("fail tzsw\n");
    const Outcome outcome = RunCli(folder.Root(), L"");
    EXPECT_EQ(outcome.status, 1u) << outcome.output;
    // Below the log: the refused command and fastboot's last lines for it.
    const std::string head =
        "\r\n[10 of 10] Erasing FAT... Finished.\r\nError : Flashing failed.\r\n"
        "fastboot said, for fastboot\\fastboot flash tzsw .\\fastboot_images\\bl\\tzsw.bin:\r\n";
    const std::size_t at = outcome.output.find(head);
    ASSERT_NE(at, std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("FAILED (remote: 'partition write failed')\r\n", at),
              std::string::npos)
        << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, "\r\n  fastboot: error: Command failed\r\n"))
        << outcome.output;
    const std::string all = kAllCalls;
    EXPECT_EQ(folder.CallLog(), all.substr(0, all.find("fastboot\\fastboot flash bootloader "
                                                       ".\\fastboot_images\\u-boot.bin")));
}

// The runner is unpacked into a folder that its user, and so anything the user runs, can write
// to: a library planted there under a system library's name never runs, and the run with its
// image check goes on as ever.
TEST(CliWindowsTest, LibrariesPlantedBesideItNeverRun) {
    ASSERT_TRUE(testing_support::PlantedLibrariesWouldLoad())
        << "under wine, WINEDLLOVERRIDES must hold " << testing_support::kNativeFirst;
    UserFolderCopy folder("planted");
    testing_support::PlantLibraries(folder.Root());
    const Outcome outcome = RunCli(folder.Root(), L"");
    EXPECT_EQ(testing_support::PlantedThatRan(folder.Root()), std::vector<std::string>{});
    EXPECT_EQ(outcome.status, 0u) << outcome.output;
    EXPECT_EQ(outcome.output.rfind("Checking the images...\r\n", 0), 0u) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, "\r\nReboot device.\r\nCompleted.\r\n")) << outcome.output;
    EXPECT_EQ(folder.CallLog(), kAllCalls);
}

// The release puts the runner beside a fastboot\ folder of its own, and -C names another:
// the run uses the fastboot that --check inspects there.
TEST(CliWindowsTest, RunsTheFastbootOfTheFolderItWorksIn) {
    UserFolderCopy home("runner-home");
    UserFolderCopy worked("worked-folder");
    const Outcome outcome = RunCli(home.Root(), L"-C \"" + worked.Root().wstring() + L"\"");
    EXPECT_EQ(outcome.status, 0u) << outcome.output;
    EXPECT_EQ(worked.CallLog(), kAllCalls);
    EXPECT_EQ(home.CallLog(), "");
}

// Closing the console window gives the runner a few seconds: enough to say where the device
// was left, not to wait for the write, which fastboot, having no console, finishes alone.
TEST(CliWindowsTest, ClosedConsoleLeavesTheEndingAndFastbootAtItsWrite) {
    // How Windows delivers a console's events: a thread of the runner at this routine.
    const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "CtrlRoutine")));
    if (!ctrlRoutine) GTEST_SKIP() << "this system's kernel32 has no CtrlRoutine to close with";
    UserFolderCopy folder("windows-closed");
    // Long enough that the close, on a busy machine, still finds the write under way.
    folder.Scenario("hang kernel 15\n");
    const std::filesystem::path transcript = folder.Root() / "run.log";
    Runner runner(folder.Root(), L"--log \"" + transcript.wstring() + L"\"", {});
    ASSERT_TRUE(runner.Started());
    ASSERT_TRUE(
        WaitUntil([&] { return folder.CallLog().find(" flash kernel ") != std::string::npos; },
                  "the kernel write to begin"));

    const HANDLE thread = CreateRemoteThread(runner.Process(), nullptr, 0, ctrlRoutine,
                                             reinterpret_cast<void*>(CTRL_CLOSE_EVENT), 0, nullptr);
    ASSERT_TRUE(thread);
    CloseHandle(thread);
    ASSERT_EQ(runner.Ended(kLimitMs), std::optional<DWORD>(130))
        << "waited 60 s for the runner to leave: " << runner.Output();
    const std::string ending =
        "Interrupted: the console closed during [6 of 10] Flashing kernel, which fastboot "
        "finishes on its own. The device is then left in fastboot mode; run the recovery again.";
    const std::string output = runner.AllOutput();
    EXPECT_TRUE(EndsWith(output, "\r\n" + ending + "\r\n")) << output;
    const std::string written = ReadFile(transcript);
    EXPECT_TRUE(EndsWith(written, " " + ending + "\n")) << written;
    // Its hold ran its course: fastboot was not ended with the runner.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadFile(folder.Root() / "fastboot" / "holds.log").rfind("kernel 15 ", 0) == 0;
        },
        "fastboot to finish the kernel write"));
}

// Some launchers start a program in a process group of its own, with Ctrl-C ignored.
TEST(CliWindowsTest, CtrlCReachesARunnerStartedInANewProcessGroup) {
    if (!OwnConsole()) GTEST_SKIP() << "no console can be made for this test";
    UserFolderCopy folder("windows-group");
    folder.Scenario("devices none\n");
    Runner runner(folder.Root(), L"", {CREATE_NEW_PROCESS_GROUP, nullptr});
    ASSERT_TRUE(runner.Started());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return runner.Output().find("Please connect a Tavik QM in fastboot mode.") !=
                   std::string::npos;
        },
        "the runner to wait for a device"));

    // Ctrl-C at the console, to the runner's process group.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, runner.Id()));
    ASSERT_EQ(runner.Ended(kLimitMs), std::optional<DWORD>(130))
        << "waited 60 s for the runner to stop on Ctrl-C: " << runner.Output();
    const std::string output = runner.AllOutput();
    EXPECT_TRUE(EndsWith(output, "\r\nInterrupted before anything was written to the device.\r\n"))
        << output;
    // Ctrl-C ended the poll under way, and no poll was left half started: a running program's
    // file cannot be removed.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::error_code error;
            return std::filesystem::remove(folder.Fastboot(), error);
        },
        "every fastboot the runner started to end"));
}

// The runner turns on escape codes in the console it shares with the shell that started it.
TEST(CliWindowsTest, GivesTheConsoleItsModeBack) {
    if (!OwnConsole()) GTEST_SKIP() << "no console can be made for this test";
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(console, &mode));
    mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        CloseHandle(console);
        GTEST_SKIP() << "this console has no escape-code mode for the runner to change";
    }
    ASSERT_TRUE(SetConsoleMode(console, mode));

    UserFolderCopy folder("windows-console-mode");
    folder.Scenario("devices none\n");
    {
        Runner runner(folder.Root(), L"--wait 1", {0, console});
        ASSERT_TRUE(runner.Started());
        EXPECT_EQ(runner.Ended(kLimitMs), std::optional<DWORD>(3))
            << "waited 60 s for the runner to give up: " << runner.Output();
    }
    DWORD after = 0;
    EXPECT_TRUE(GetConsoleMode(console, &after));
    EXPECT_EQ(after, mode);
    // Left as found, also when the runner did not: under wine, a console left in the escape-code
    // mode outlives this test.
    SetConsoleMode(console, mode);
    CloseHandle(console);
}

}  // namespace
