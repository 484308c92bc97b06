// The whole program as a user runs it: Tavik_Recovery.exe in its folder, with the fastboot
// simulator as the device, worked only through its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/app_session_win32.h"
#include "tests/support/deadline.h"
#include "tests/support/planted_libraries_win32.h"
#include "ui/recovery_window_win32.h"
#include "ui/resource_ids.h"

namespace e2e {
namespace {

using testing_support::kWaitLimit;

constexpr const char* kPrompt = "Please connect a Tavik QM in fastboot mode.";

std::string StepLines(int nLastStep) {
    static const char* const steps[] = {
        "[2 of 10] Flashing fwbl1",  "[3 of 10] Flashing bl2",
        "[4 of 10] Flashing tzsw",   "[5 of 10] Flashing bootloader",
        "[6 of 10] Flashing kernel", "[7 of 10] Flashing ramdisk",
        "[8 of 10] Flashing system", "[9 of 10] Flashing userdata",
        "[10 of 10] Erasing FAT"};
    std::string strLog = "[1 of 10] Resizing partition... Finished.\r\nReboot device.\r\n";
    for (int nStep = 2; nStep <= nLastStep; ++nStep) {
        strLog += std::string(steps[nStep - 2]) + "... Finished.\r\n";
    }
    return strLog;
}

std::vector<std::string> Calls(const std::vector<std::string>& flashes) {
    std::vector<std::string> calls;
    for (const std::string& strCall : flashes)
        calls.push_back("fastboot\\fastboot " + strCall + " ");
    return calls;
}

const std::vector<std::string> kAfterReboot = {
    "flash fwbl1 .\\fastboot_images\\bl\\bl1.bin",
    "flash bl2 .\\fastboot_images\\bl\\bl2.bin",
    "flash tzsw .\\fastboot_images\\bl\\tzsw.bin",
    "flash bootloader .\\fastboot_images\\u-boot.bin",
    "flash kernel .\\fastboot_images\\r58-kernel",
    "flash ramdisk .\\fastboot_images\\r58-ramdisk.img",
    "flash system .\\fastboot_images\\r58-system.img",
    "flash userdata .\\fastboot_images\\r58-userdata.img",
    "erase fat"};

// The calls up to the first flash after the reboot: one listing finds the device, and the
// device stays away for two listings after the reboot.
std::vector<std::string> CallsThroughReboot() {
    return Calls({"devices",
                  "flash bootloader .\\fastboot_images\\u-boot_recover_partition_ver.bin", "reboot",
                  "devices", "devices", "devices"});
}

bool ButtonsEnabled(const AppSession& app, bool bStart, bool bDriver, bool bExit) {
    return app.IsEnabled(IDOK) == bStart && app.IsEnabled(IDC_INSTALL_DRIVER) == bDriver &&
           app.IsEnabled(IDCANCEL) == bExit;
}

// Waits for the run to end with strLog in the log, and for the buttons to be enabled again.
void WaitForRunEnd(const AppSession& app, const std::string& strLog,
                   std::chrono::milliseconds tLimit) {
    ASSERT_TRUE(app.WaitForLog(strLog, tLimit)) << app.Text(IDC_LOG_EDIT);
    ASSERT_TRUE(
        AppSession::WaitUntil([&] { return ButtonsEnabled(app, true, true, true); }, kWaitLimit))
        << "the buttons were not enabled again";
}

TEST(RecoveryProgram, OpensWithItsTextsAndTheFocusInTheLog) {
    AppSession app("", "--ignored argument");  // the command line is not read
    ASSERT_TRUE(app.Opened());
    EXPECT_EQ(app.Caption(), "Tavik QM Recovery Tool");
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), "Tavik QM Recovery Tool");
    EXPECT_EQ(app.Text(IDOK), "START");
    EXPECT_EQ(app.Text(IDC_INSTALL_DRIVER), "Install\nDriver");
    EXPECT_EQ(app.Text(IDCANCEL), "EXIT");
    EXPECT_TRUE(ButtonsEnabled(app, true, true, true));
    EXPECT_EQ(app.FocusedControlId(), IDC_LOG_EDIT);

    // F1 asks for help, of which the program has none: nothing changes.
    app.PressKey(VK_F1);
    ASSERT_TRUE(app.Settle()) << "the program ended";
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), "Tavik QM Recovery Tool");

    app.Click(IDCANCEL);
    ASSERT_TRUE(app.WaitForExit(kWaitLimit)) << "the program did not end";
    EXPECT_EQ(app.ExitCode(), 0u);
    HKEY hKey = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications",
                              0, KEY_READ, &hKey),
              ERROR_SUCCESS)
        << "the program wrote settings";
}

TEST(RecoveryProgram, EnterRunsTheWholeRecoveryToCompleted) {
    AppSession app("reboot-absent 2\n");
    ASSERT_TRUE(app.Opened());
    app.PressKey(VK_RETURN);
    ASSERT_TRUE(AppSession::WaitUntil([&] { return !app.IsEnabled(IDOK); }, kWaitLimit))
        << "Start was not disabled";
    EXPECT_FALSE(app.IsEnabled(IDC_INSTALL_DRIVER));

    const std::string strExpected = StepLines(10) + "Reboot device.\r\nCompleted.";
    ASSERT_NO_FATAL_FAILURE(WaitForRunEnd(app, strExpected, 90s));
    EXPECT_EQ(app.Caption(), "Tavik QM Recovery Tool");
    // The run's own focus requests come from its threads and leave the focus where Start put it.
    EXPECT_EQ(app.FocusedControlId(), IDC_LOG_EDIT);

    std::vector<std::string> expected = CallsThroughReboot();
    for (const std::string& strCall : Calls(kAfterReboot)) expected.push_back(strCall);
    expected.push_back("fastboot\\fastboot reboot ");
    EXPECT_EQ(app.FileLines("fastboot\\calls.log"), expected);
}

TEST(RecoveryProgram, FailedStepSkipsTheRestAndReportsTheFailure) {
    AppSession app("reboot-absent 2\nfail tzsw\n");
    ASSERT_TRUE(app.Opened());
    app.Click(IDOK);

    const std::string strExpected = StepLines(10) + "Error : Flashing failed.";
    ASSERT_NO_FATAL_FAILURE(WaitForRunEnd(app, strExpected, 90s));

    // No command after the refused one, and no closing reboot.
    std::vector<std::string> expected = CallsThroughReboot();
    for (const std::string& strCall : Calls({kAfterReboot[0], kAfterReboot[1], kAfterReboot[2]})) {
        expected.push_back(strCall);
    }
    EXPECT_EQ(app.FileLines("fastboot\\calls.log"), expected);
}

TEST(RecoveryProgram, ImageThatDoesNotMatchItsManifestSendsNothingToTheDevice) {
    AppSession app("reboot-absent 2\n");
    ASSERT_TRUE(app.Opened());
    app.AppendToFile("fastboot_images\\bl\\bl1.bin", "x");
    app.Click(IDOK);

    const std::string strExpected =
        "fastboot_images/bl/bl1.bin does not match its SHA-256 in fastboot_images/SHA256SUMS\r\n"
        "Error : Images not verified. Nothing was sent to the device.";
    ASSERT_NO_FATAL_FAILURE(WaitForRunEnd(app, strExpected, 60s));
    EXPECT_EQ(app.FileLines("fastboot\\calls.log"), std::vector<std::string>{})
        << "no flash, erase or reboot, not even a listing";
}

TEST(RecoveryProgram, DisabledButtonsAndKeysDoNothingWhileFlashing) {
    AppSession app("reboot-absent 2\nhang kernel 30\n");
    ASSERT_TRUE(app.Opened());
    app.Click(IDOK);
    const std::string strStalled = StepLines(5) + "[6 of 10] Flashing kernel... Setup.";
    ASSERT_TRUE(app.WaitForLog(strStalled, 60s)) << app.Text(IDC_LOG_EDIT);
    ASSERT_TRUE(ButtonsEnabled(app, false, false, false));
    // The step text comes just before its command; wait for the command to be under way.
    const std::string strKernel = Calls({kAfterReboot[4]})[0];
    ASSERT_TRUE(AppSession::WaitUntil(
        [&] {
            const std::vector<std::string> calls = app.FileLines("fastboot\\calls.log");
            return !calls.empty() && calls.back() == strKernel;
        },
        kWaitLimit));
    const std::size_t nCalls = app.FileLines("fastboot\\calls.log").size();

    app.Click(IDOK);
    app.PressKey(VK_RETURN);
    app.Click(IDC_INSTALL_DRIVER);
    app.PressKey(VK_ESCAPE);
    app.RequestClose();
    app.Click(IDCANCEL);

    // A second run would show the connect prompt at once and list devices again.
    ASSERT_TRUE(app.Settle()) << "the dialog closed while Exit was disabled";
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), strStalled);
    EXPECT_EQ(app.FileLines("fastboot\\calls.log").size(), nCalls);
    EXPECT_TRUE(app.FileLines("usb_driver\\started.log").empty());
}

TEST(RecoveryProgram, ExitClosesTheProgramWhileWaitingForTheDevice) {
    AppSession app("devices none\n");
    ASSERT_TRUE(app.Opened());
    app.Click(IDOK);
    ASSERT_TRUE(app.WaitForLog(kPrompt, kWaitLimit)) << app.Text(IDC_LOG_EDIT);
    ASSERT_TRUE(AppSession::WaitUntil(
        [&] { return app.FileLines("fastboot\\calls.log").size() >= 2; }, kWaitLimit));
    EXPECT_TRUE(ButtonsEnabled(app, false, false, true));

    app.Click(IDCANCEL);
    ASSERT_TRUE(app.WaitForExit(kWaitLimit)) << "the program did not end";
    EXPECT_EQ(app.ExitCode(), 0u);
}

TEST(RecoveryProgram, InstallDriverStartsTheX64InstallerOncePerClick) {
    AppSession app("");
    ASSERT_TRUE(app.Opened());
    app.Click(IDC_INSTALL_DRIVER);
    ASSERT_TRUE(AppSession::WaitUntil(
        [&] { return app.FileLines("usb_driver\\started.log").size() == 1; }, kWaitLimit));
    app.Click(IDC_INSTALL_DRIVER);
    ASSERT_TRUE(AppSession::WaitUntil(
        [&] { return app.FileLines("usb_driver\\started.log").size() == 2; }, kWaitLimit));

    EXPECT_EQ(app.FileLines("usb_driver\\started.log"),
              (std::vector<std::string>{"DPInst_x64.exe", "DPInst_x64.exe"}));
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), "Tavik QM Recovery Tool");  // nothing is reported
    EXPECT_TRUE(ButtonsEnabled(app, true, true, true));
}

// Every Tavik QM answers to the same serial: the program started twice, as a double click too
// many does, runs one recovery. The second one's Start sends nothing and says which program,
// in which folder, holds the devices.
TEST(RecoveryProgram, ASecondCopyStartsNothingWhileTheFirstRecovers) {
    AppSession first("reboot-absent 2\nhang kernel 300\n");
    ASSERT_TRUE(first.Opened());
    first.Click(IDOK);
    ASSERT_TRUE(AppSession::WaitUntil(
        [&] { return first.Text(IDC_LOG_EDIT).find("Flashing kernel") != std::string::npos; },
        kWaitLimit))
        << first.Text(IDC_LOG_EDIT);

    AppSession second("reboot-absent 2\n");
    ASSERT_TRUE(second.Opened());
    second.Click(IDOK);
    ASSERT_TRUE(second.Settle()) << "the program ended";
    const std::string log = second.Text(IDC_LOG_EDIT);
    EXPECT_EQ(log.rfind("Not started: Tavik_Recovery.exe in ", 0), 0u) << log;
    EXPECT_NE(log.find(first.Folder().filename().string() + " is recovering on this computer."),
              std::string::npos)
        << log;
    EXPECT_TRUE(ButtonsEnabled(second, true, true, true));
    EXPECT_EQ(second.FileLines("fastboot\\calls.log"), std::vector<std::string>{})
        << "the second copy sent a command";
}

// The program asks for administrator rights and runs from a folder that its user can write
// to. A library planted there under a system library's name never runs, while the program
// does all it does: the cues, the image check, the whole run.
TEST(RecoveryProgram, LibrariesPlantedBesideItNeverRun) {
    ASSERT_TRUE(testing_support::PlantedLibrariesWouldLoad())
        << "under wine, WINEDLLOVERRIDES must hold " << testing_support::kNativeFirst;
    AppSession app("reboot-absent 2\n", "", testing_support::PlantLibraries);
    EXPECT_EQ(testing_support::PlantedThatRan(app.Folder()), std::vector<std::string>{});
    ASSERT_TRUE(app.Opened());
    app.PressKey(VK_RETURN);
    ASSERT_TRUE(app.WaitForLog(StepLines(10) + "Reboot device.\r\nCompleted.", 90s))
        << app.Text(IDC_LOG_EDIT);

    EXPECT_EQ(testing_support::PlantedThatRan(app.Folder()), std::vector<std::string>{});
    wchar_t szSystem[MAX_PATH];
    const UINT nLength = ::GetSystemDirectoryW(szSystem, MAX_PATH);
    ASSERT_GT(nLength, 0u);
    std::wstring system(szSystem, nLength);
    for (wchar_t& c : system) c = static_cast<wchar_t>(::towlower(c));
    const std::vector<std::wstring> loaded = app.LoadedLibraries();
    for (const wchar_t* name : {L"\\winmm.dll", L"\\bcrypt.dll", L"\\comctl32.dll"}) {
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), system + name), loaded.end())
            << "not loaded from the system's folder: " << testing::PrintToString(std::wstring(name))
            << "; loaded: " << testing::PrintToString(loaded);
    }
}

// As the release zip comes, its folder has no fastboot\ and no usb_driver\ until the user
// fills them in. Programs of those names found on the search path are never started, with
// administrator rights, in their place: Start waits for the device, Install Driver does
// nothing, as they did with nothing found at all.
TEST(RecoveryProgram, StartsNothingFoundOnTheSearchPath) {
    const std::filesystem::path decoys =
        std::filesystem::path(TAVIK_SCRATCH_DIR) / ("decoys-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::remove_all(decoys);
    std::filesystem::create_directories(decoys);
    AppSession app("", "", [&](const std::filesystem::path& folder) {
        std::filesystem::copy(folder / "fastboot", decoys / "fastboot",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(folder / "usb_driver", decoys / "usb_driver",
                              std::filesystem::copy_options::recursive);
        std::filesystem::rename(folder / "fastboot", folder / "fastboot-later");
        std::filesystem::remove_all(folder / "usb_driver");
        const std::string path = decoys.string() + ";" + std::getenv("PATH");
        ::SetEnvironmentVariableA("PATH", path.c_str());
    });
    ASSERT_TRUE(app.Opened());

    app.Click(IDC_INSTALL_DRIVER);
    ASSERT_TRUE(app.Settle()) << "the program ended";
    EXPECT_EQ(app.ProgramsStarted(), 0) << "Install Driver started a program";
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), "Tavik QM Recovery Tool");

    app.Click(IDOK);
    ASSERT_TRUE(app.WaitForLog(kPrompt, kWaitLimit)) << app.Text(IDC_LOG_EDIT);
    EXPECT_EQ(app.ProgramsStarted(), 0) << "Start started a program";
    // The folder's own fastboot arrives: the waiting run goes on with it alone. Each poll ends
    // before the next begins, so any poll that had started a decoy is in its log by now.
    std::filesystem::rename(app.Folder() / "fastboot-later", app.Folder() / "fastboot");
    ASSERT_TRUE(app.WaitForLog(StepLines(10) + "Reboot device.\r\nCompleted.", 90s))
        << app.Text(IDC_LOG_EDIT);
    EXPECT_FALSE(std::filesystem::exists(decoys / "fastboot" / "calls.log"));
    EXPECT_FALSE(std::filesystem::exists(decoys / "usb_driver" / "started.log"));
    EXPECT_EQ(app.FileLines("fastboot\\calls.log").back(), "fastboot\\fastboot reboot ");
    std::filesystem::remove_all(decoys);
}

TEST(RecoveryProgram, ClosingAStalledRunAfterTheWatchdogReleasesExitEndsAtOnce) {
    AppSession app("reboot-absent 2\nhang kernel 300\n");
    ASSERT_TRUE(app.Opened());
    app.Click(IDOK);
    ASSERT_TRUE(app.WaitForLog(StepLines(5) + "[6 of 10] Flashing kernel... Setup.", 60s));
    ASSERT_FALSE(app.IsEnabled(IDCANCEL));
    app.PressKey(VK_ESCAPE);
    app.RequestClose();
    ASSERT_TRUE(app.Settle()) << "the dialog closed while Exit was disabled";

    // Sixty seconds without progress release Exit; the run itself stays stalled.
    ASSERT_TRUE(AppSession::WaitUntil([&] { return app.IsEnabled(IDCANCEL); }, 60s + kWaitLimit))
        << "the watchdog did not release Exit";
    EXPECT_FALSE(app.IsEnabled(IDOK));
    app.RequestClose();
    ASSERT_TRUE(app.WaitForExit(kWaitLimit)) << "the program did not end";
    EXPECT_EQ(app.ExitCode(), 0u);
}

TEST(RecoveryProgram, ForeignWindowCallMessagesNeitherCrashNorAct) {
    AppSession app("");
    ASSERT_TRUE(app.Opened());
    // Anything on the desktop can send the program its window-call message; these addresses
    // mean nothing in the program, or something arbitrary.
    const UINT nMessage = ::RegisterWindowMessageA(ui::kWindowCallMessageName);
    const struct {
        WPARAM wParam;
        LPARAM lParam;
    } messages[] = {{0, 0x10},
                    {1, 0x10000},
                    {~WPARAM{0}, ~LPARAM{0xF}},
                    {0, reinterpret_cast<LPARAM>(&messages)},
                    {0, 0}};
    for (const auto& m : messages) {
        DWORD_PTR nResult = 0;
        ::SendMessageTimeoutA(app.Dialog(), nMessage, m.wParam, m.lParam, SMTO_ABORTIFHUNG, 5000,
                              &nResult);
    }
    ASSERT_TRUE(app.Settle()) << "the program ended";
    EXPECT_EQ(app.Text(IDC_LOG_EDIT), "Tavik QM Recovery Tool");
    EXPECT_TRUE(ButtonsEnabled(app, true, true, true));

    app.Click(IDCANCEL);
    ASSERT_TRUE(app.WaitForExit(kWaitLimit)) << "the program did not end";
    EXPECT_EQ(app.ExitCode(), 0u);
}

}  // namespace
}  // namespace e2e
