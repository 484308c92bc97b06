// What the runner's process tests share: starting it as a user does, and the command lines a
// recovery sends, as the simulator logs them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/cli/record_pipe_posix.h"
#include "tests/support/child_process_posix.h"

namespace testing_support {

extern const std::vector<std::string> kCli;
// Started as a terminal starts a job: leading a process group of its own.
extern const ChildOptions kTerminalJob;

// Runs the runner in the current directory.
ChildOutcome RunCli(std::vector<std::string> args, const ChildOptions& options = {});
// Presses Ctrl-C in the terminal of cli, started as kTerminalJob, once calls hold call.
::testing::AssertionResult CtrlCAfter(Child& cli, RecordPipe& calls, const std::string& call);

inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail);

// Passes when text holds each of parts, each after the one before; fails naming the first one
// missing or out of order.
::testing::AssertionResult InOrder(const std::string& text,
                                   std::initializer_list<std::string> parts);

// The calls of a whole recovery: the device misses one listing after the first reboot, so
// the second wait polls twice. Inline, so that it is ready for the tests' own constants.
inline const std::string kAllCalls = Lines({
    "fastboot/fastboot devices",
    "fastboot/fastboot flash bootloader ./fastboot_images/u-boot_recover_partition_ver.bin",
    "fastboot/fastboot reboot",
    "fastboot/fastboot devices",
    "fastboot/fastboot devices",
    "fastboot/fastboot flash fwbl1 ./fastboot_images/bl/bl1.bin",
    "fastboot/fastboot flash bl2 ./fastboot_images/bl/bl2.bin",
    "fastboot/fastboot flash tzsw ./fastboot_images/bl/tzsw.bin",
    "fastboot/fastboot flash bootloader ./fastboot_images/u-boot.bin",
    "fastboot/fastboot flash kernel ./fastboot_images/r58-kernel",
    "fastboot/fastboot flash ramdisk ./fastboot_images/r58-ramdisk.img",
    "fastboot/fastboot flash system ./fastboot_images/r58-system.img",
    "fastboot/fastboot flash userdata ./fastboot_images/r58-userdata.img",
    "fastboot/fastboot erase fat",
    "fastboot/fastboot reboot",
});
inline const std::string kPollCall = "fastboot/fastboot devices\n";

}  // namespace testing_support
