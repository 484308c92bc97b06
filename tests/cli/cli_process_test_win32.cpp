// tavik-recovery-cli.exe as a user starts it, against the simulator as fastboot\fastboot.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/user_folder_copy.h"

namespace {

using testing_support::UserFolderCopy;

struct Outcome {
    DWORD status = static_cast<DWORD>(-1);
    std::string output;  // stdout and stderr together
};

// Starts the runner of folder with arguments, in the current directory, and waits for its end.
Outcome RunCli(const std::filesystem::path& folder, const std::wstring& arguments) {
    Outcome outcome;
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &security, 0)) return outcome;
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = hWrite;
    startup.hStdError = hWrite;
    PROCESS_INFORMATION process = {};
    const std::wstring program = (folder / L"tavik-recovery-cli.exe").wstring();
    std::wstring line = L"\"" + program + L"\" " + arguments;
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(hWrite);
    char buffer[4096];
    DWORD nRead = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) {
        outcome.output.append(buffer, nRead);
    }
    CloseHandle(hRead);
    if (!started) return outcome;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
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
    EXPECT_EQ(calls, kAllCalls);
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

}  // namespace
