// The runner checks the images against fastboot_images/SHA256SUMS before it sends anything: the
// demo folder's manifest, a mismatch in bl/bl1.bin, a folder without a manifest, --check and
// the service bench, whose devices are each held to its one check, each against the simulator.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/cli_calls_posix.h"
#include "tests/cli/stalled_run_posix.h"
#include "tests/cli/user_folder_copy.h"
#include "tests/support/child_process_posix.h"
#include "tests/support/file_text.h"
#include "tests/support/run_fixture.h"

namespace {

using testing_support::EndsWith;
using testing_support::FileText;
using testing_support::InOrder;
using testing_support::kAllCalls;
using testing_support::RunCli;
using testing_support::UserFolderCopy;
using Outcome = testing_support::ChildOutcome;

constexpr int kExitImagesNotVerified = 7;

// The log of a completed run as the runner prints it, piped.
std::string PrintedLog() {
    std::string log = "Please connect a Tavik QM in fastboot mode.\nConnected\n" +
                      testing_support::CompletedLog() + "\n";
    for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at)) {
        log.erase(at, 1);
    }
    return log;
}

const std::string kBl1Mismatch =
    "fastboot_images/bl/bl1.bin does not match its SHA-256 in fastboot_images/SHA256SUMS";
const std::string kNotVerified = "Error : Images not verified. Nothing was sent to the device.";

// A byte more at the end: a copy that went wrong.
void SpoilBl1() {
    std::ofstream("fastboot_images/bl/bl1.bin", std::ios::binary | std::ios::app) << 'x';
}

TEST(CliImagesTest, DemoManifestPassesAndTheRunSendsTheSameFifteenCommands) {
    UserFolderCopy folder("images-good");
    ASSERT_TRUE(std::filesystem::is_regular_file("fastboot_images/SHA256SUMS"))
        << "the demo folder ships its manifest";
    const Outcome outcome = RunCli({"--wait", "60"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "Checking the images...\n" + PrintedLog());
    EXPECT_EQ(folder.CallLog(), kAllCalls);
}

TEST(CliImagesTest, MismatchInBl1SendsNothingAndHasAStatusOfItsOwn) {
    UserFolderCopy folder("images-bl1");
    SpoilBl1();
    const Outcome outcome = RunCli({"--wait", "60"});
    EXPECT_EQ(outcome.status, kExitImagesNotVerified) << outcome.output;
    EXPECT_EQ(outcome.output,
              "Checking the images...\n" + kBl1Mismatch + "\n" + kNotVerified + "\n");
    EXPECT_EQ(folder.CallLog(), "") << "no flash, erase or reboot, not even a listing";
}

TEST(CliImagesTest, WithoutAManifestTheRunSaysTheImagesAreNotVerified) {
    UserFolderCopy folder("images-none");
    std::filesystem::remove("fastboot_images/SHA256SUMS");
    // Nothing can tell a spoilt image from a good one: it goes to the device as it always did.
    SpoilBl1();
    const Outcome outcome = RunCli({"--wait", "60"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output,
              "Checking the images...\nThe images are not verified: there is no "
              "fastboot_images/SHA256SUMS to check them against.\n" +
                  PrintedLog());
    EXPECT_EQ(folder.CallLog(), kAllCalls);
}

// An empty folder, or one image empty, used to go as far as the repartitioning and the
// reboot: with or without a manifest, nothing is sent unless all nine are there.
TEST(CliImagesTest, WithoutAManifestAMissingOrEmptyImageSendsNothing) {
    UserFolderCopy folder("images-none-empty");
    std::filesystem::remove("fastboot_images/SHA256SUMS");
    std::ofstream("fastboot_images/u-boot.bin", std::ios::binary | std::ios::trunc);
    std::filesystem::remove("fastboot_images/r58-kernel");
    const Outcome outcome = RunCli({"--wait", "60"});
    EXPECT_EQ(outcome.status, kExitImagesNotVerified) << outcome.output;
    EXPECT_EQ(outcome.output,
              "Checking the images...\nfastboot_images/u-boot.bin is empty\n"
              "fastboot_images/r58-kernel is missing\n" +
                  kNotVerified + "\n");
    EXPECT_EQ(folder.CallLog(), "");
}

// The image replaced while the device reboots after its first step, as a copy from elsewhere
// does: the run fails before fwbl1, names the file, and sends nothing more.
TEST(CliImagesTest, AnImageReplacedDuringTheRunNeverReachesTheDevice) {
    testing_support::StalledRun run("images-replaced", "hang reboot 0.01\n");
    testing_support::Child cli({"./tavik-recovery-cli", "--wait", "60"});
    ASSERT_TRUE(run.calls.WaitFor("reboot"));
    std::ofstream("fastboot_images/bl/bl1.bin.new", std::ios::binary) << "another version";
    std::filesystem::rename("fastboot_images/bl/bl1.bin.new", "fastboot_images/bl/bl1.bin");
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "[10 of 10] Erasing FAT... Finished.\n"
                         "fastboot_images/bl/bl1.bin changed since it was checked\n"
                         "Error : Flashing failed.\n"))
        << outcome.output;
    EXPECT_EQ(run.calls.Text().find("flash fwbl1"), std::string::npos) << run.calls.Text();
    EXPECT_EQ(run.calls.Text().rfind("reboot"), run.calls.Text().find("reboot"))
        << "a second reboot";
}

TEST(CliImagesTest, CheckVerifiesTheManifestAndNamesEveryProblem) {
    UserFolderCopy folder("images-check");
    Outcome outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "images verified: all nine match fastboot_images/SHA256SUMS\n"
              "Ready: fastboot can be started and all nine images are in place.\n");

    SpoilBl1();
    std::string manifest = testing_support::FileText("fastboot_images/SHA256SUMS");
    manifest.erase(manifest.find("r58-kernel\n") - 66, 66 + 11);
    std::ofstream("fastboot_images/SHA256SUMS", std::ios::binary) << manifest;
    std::filesystem::remove("fastboot_images/r58-ramdisk.img");
    outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 4);
    // A missing image is named once, as --check has always named it.
    EXPECT_EQ(outcome.output,
              "image missing: fastboot_images/r58-ramdisk.img\n" + kBl1Mismatch +
                  "\nfastboot_images/r58-kernel is not listed in fastboot_images/SHA256SUMS\n"
                  "3 problems found; nothing was flashed.\n");
    EXPECT_EQ(folder.CallLog(), "");

    std::ofstream("fastboot_images/SHA256SUMS", std::ios::app) << "not a line of sha256sum\n";
    outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 4);
    EXPECT_EQ(outcome.output,
              "image missing: fastboot_images/r58-ramdisk.img\n"
              "fastboot_images/SHA256SUMS is invalid at line 9: not in sha256sum's form (64 hex "
              "digits, two spaces or a space and *, the file's name)\n"
              "2 problems found; nothing was flashed.\n");
}

TEST(CliImagesTest, CheckSaysTheImagesAreNotVerifiedWithoutAManifest) {
    UserFolderCopy folder("images-check-none");
    std::filesystem::remove("fastboot_images/SHA256SUMS");
    const Outcome outcome = RunCli({"--check"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "images not verified: there is no fastboot_images/SHA256SUMS to check them against\n"
              "Ready: fastboot can be started and all nine images are in place.\n");
}

TEST(CliImagesTest, BenchGivesEveryDeviceTheOneVerdict) {
    UserFolderCopy folder("images-bench");
    folder.Scenario("device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n");
    SpoilBl1();
    const Outcome outcome = RunCli({"--all", "--wait", "1"});
    EXPECT_EQ(outcome.status, kExitImagesNotVerified) << outcome.output;
    EXPECT_EQ(outcome.output.rfind("Checking the images...\n", 0), 0u) << outcome.output;
    // Other devices' lines may come between one device's.
    for (const char* path : {"usb:1-1", "usb:1-2"}) {
        const std::string prefix = std::string(path) + ": ";
        const std::size_t problem = outcome.output.find(prefix + kBl1Mismatch + "\n");
        EXPECT_LT(problem, outcome.output.find(prefix + kNotVerified + "\n")) << outcome.output;
        EXPECT_NE(problem, std::string::npos) << outcome.output;
    }
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 0 completed, 2 failed.\nFailed (2):\n  usb:1-1: failed\n"
                         "  usb:1-2: failed\n"))
        << outcome.output;
    // The bench's own listings only: no device was sent anything.
    const std::string calls = folder.CallLog();
    for (const char* word : {" flash ", " erase ", " reboot", " -s "}) {
        EXPECT_EQ(calls.find(word), std::string::npos) << calls;
    }
}

// At the bench as in a single run: without a manifest, a missing image sends nothing.
TEST(CliImagesTest, BenchWithoutAManifestSendsNothingWhileAnImageIsMissing) {
    UserFolderCopy folder("images-bench-none");
    std::filesystem::remove("fastboot_images/SHA256SUMS");
    std::filesystem::remove("fastboot_images/u-boot.bin");
    folder.Scenario("device usb:1-1\nreboot-absent 0\n");
    const Outcome outcome = RunCli({"--all", "--wait", "1"});
    EXPECT_EQ(outcome.status, kExitImagesNotVerified) << outcome.output;
    EXPECT_NE(outcome.output.find("usb:1-1: fastboot_images/u-boot.bin is missing\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(folder.CallLog().find("flash"), std::string::npos) << folder.CallLog();
}

TEST(CliImagesTest, BenchReadsTheImagesOnceForAllItsDevices) {
    UserFolderCopy folder("images-bench-once");
    const std::string devices =
        "device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n";
    // The second device is plugged in once the images are spoilt, while the first one runs.
    folder.Scenario(devices + "absent 1000000\n");
    testing_support::Child cli({"./tavik-recovery-cli", "--all", "--wait", "1"});
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Please connect a Tavik QM in fastboot mode.\n"))
        << cli.Output();
    // The manifest spoilt once the bench has its verdict: a bench that read it again for the
    // second device would refuse that device.
    std::ofstream("fastboot_images/SHA256SUMS", std::ios::app) << "not a line of sha256sum\n";
    folder.ReplaceScenario(devices);
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output,
                         "Summary: 2 completed, 0 failed.\nCompleted (2):\n  usb:1-1\n"
                         "  usb:1-2\n"))
        << outcome.output;
}

const char* const kBenchChecked = "The images were checked at ";
const char* const kBenchUnchanged = " UTC and were unchanged when this run began.";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The calls of the simulator's log that name path.
std::string CallsOf(const std::string& log, const std::string& path) {
    std::istringstream lines(log);
    std::string calls;
    for (std::string line; std::getline(lines, line);) {
        if (Has(line, " -s " + path + " ")) calls += line + "\n";
    }
    return calls;
}

std::string TranscriptOf(const UserFolderCopy& folder, const std::string& path) {
    return FileText(folder.Root() / "logs" / ("usb_" + path.substr(4) + ".log"));
}

// "2026-12-20 00:49:11.123", as the transcripts' headings give the time.
bool IsStamp(const std::string& text) {
    const std::string form = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != form[i]) {
            return false;
        }
    }
    return true;
}

// The bench checks the images once, before its first device: each device's transcript says
// when, and that they were unchanged when its run began, and nothing claims a check of its own.
TEST(CliImagesTest, BenchTranscriptsSayWhenTheImagesWereCheckedForEveryDevice) {
    UserFolderCopy folder("images-bench-when");
    folder.Scenario("device usb:1-1\nreboot-absent 0\ndevice usb:1-2\nreboot-absent 0\n");
    const Outcome outcome = RunCli({"--all", "--wait", "1", "--log", "logs"});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.rfind("Checking the images...\n", 0), 0u) << outcome.output;
    EXPECT_EQ(outcome.output.find("Checking the images...", 1), std::string::npos)
        << "only the session checks: " << outcome.output;
    std::string checkedAt;
    for (const std::string path : {"usb:1-1", "usb:1-2"}) {
        const std::string transcript = TranscriptOf(folder, path);
        EXPECT_FALSE(Has(transcript, "Checking the images...")) << transcript;
        const std::size_t at = transcript.find("| " + std::string(kBenchChecked));
        ASSERT_NE(at, std::string::npos) << transcript;
        const std::size_t from = at + 2 + std::string(kBenchChecked).size();
        const std::size_t end = transcript.find(kBenchUnchanged, from);
        ASSERT_NE(end, std::string::npos) << transcript;
        const std::string stamp = transcript.substr(from, end - from);
        EXPECT_TRUE(IsStamp(stamp)) << stamp;
        // One check for the session, made before this device's transcript began.
        if (checkedAt.empty()) checkedAt = stamp;
        EXPECT_EQ(stamp, checkedAt);
        const std::size_t heading = transcript.find(", ") + 2;
        EXPECT_LE(stamp, transcript.substr(heading, stamp.size())) << transcript;
        EXPECT_TRUE(InOrder(transcript, {stamp + kBenchUnchanged + "\n",
                                         "| Please connect a Tavik QM in fastboot mode.\n"}))
            << transcript;
        EXPECT_TRUE(
            Has(outcome.output, path + ": " + kBenchChecked + stamp + kBenchUnchanged + "\n"))
            << outcome.output;
    }
}

// The session's check holds for every device: after the first one completed, r58-system.img is
// replaced. The device plugged in next gets nothing at all, its run refused as it begins; the
// one whose run began before is held to the check at that image's step.
TEST(CliImagesTest, BenchDevicesAfterAnImageWasReplacedGetNothingOfTheReplacement) {
    // usb:1-3 waits in its first reboot until the test lets it go, so that the session goes on.
    const std::string devices =
        "device usb:1-1\nreboot-absent 0\ndevice usb:1-3\nreboot-absent 0\nhang reboot 0\n"
        "device usb:1-2\nreboot-absent 0\n";
    testing_support::HeldRun run("images-bench-replaced", devices + "absent 1000000\n");
    testing_support::Child cli({"./tavik-recovery-cli", "--all", "--wait", "1", "--log", "logs"});
    ASSERT_TRUE(cli.ReadUntil("usb:1-1: Completed.\n")) << cli.Output();
    std::ofstream("fastboot_images/r58-system.img.new", std::ios::binary) << "another version";
    std::filesystem::rename("fastboot_images/r58-system.img.new", "fastboot_images/r58-system.img");
    run.folder.ReplaceScenario(devices);
    ASSERT_TRUE(cli.ReadUntil("usb:1-2: Error : ")) << cli.Output();
    run.holds.Open();
    const Outcome outcome = cli.Finish();
    EXPECT_EQ(outcome.status, 1) << outcome.output;

    const std::string calls = run.folder.CallLog();
    EXPECT_EQ(CallsOf(calls, "usb:1-2"), "") << calls;
    EXPECT_FALSE(Has(CallsOf(calls, "usb:1-3"), " flash system ")) << calls;
    EXPECT_TRUE(Has(CallsOf(calls, "usb:1-1"), " flash system ")) << calls;
    const std::string changed = "fastboot_images/r58-system.img changed since it was checked\n";
    EXPECT_TRUE(
        InOrder(TranscriptOf(run.folder, "usb:1-2"), {"| " + changed, "| " + kNotVerified + "\n"}))
        << TranscriptOf(run.folder, "usb:1-2");
    EXPECT_FALSE(Has(TranscriptOf(run.folder, "usb:1-2"), kBenchChecked));
    EXPECT_TRUE(InOrder(TranscriptOf(run.folder, "usb:1-3"),
                        {std::string(kBenchUnchanged), "| [8 of 10] Flashing system",
                         "| " + changed, "| Error : Flashing failed.\n"}))
        << TranscriptOf(run.folder, "usb:1-3");
    EXPECT_TRUE(Has(outcome.output, "Summary: 1 completed, 2 failed.\nCompleted (1):\n  usb:1-1\n"))
        << outcome.output;
    EXPECT_TRUE(Has(outcome.output, "\n  usb:1-2: failed\n")) << outcome.output;
}

}  // namespace
