// A command as a value: the line fastboot is given, its words, its kind, the device it is for,
// and the judging of what it printed.
#include "fastboot/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace {

using fastboot::Command;
using Kind = fastboot::Command::Kind;

// Checks commands as plain values, without starting a process. Devices, Reboot and Step make them,
// ForDevice and WithUsbPaths derive variants, and the tests compare the resulting line, words and
// kind. ReplyTo then pairs a command with canned output, where the kind decides whether the output
// is judged at all. The folder ends in a backslash because the image name is appended to it
// directly.
const CString kFolder = ".\\fastboot_images\\";

TEST(CommandTest, EveryLineEndsInOneSpaceAndTheWordsHaveNone) {
    // Step 6 is the kernel flash. Line() carries a closing space that Text() and the last word of
    // Argv() lack, so the three forms are compared separately.
    const Command kernel = Command::Step(fastboot::RunStep(6), kFolder);
    EXPECT_EQ(kernel.Line(), "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel ");
    EXPECT_EQ(kernel.Text(), "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel");
    EXPECT_EQ(kernel.Argv(), (std::vector<std::string>{"fastboot\\fastboot", "flash", "kernel",
                                                       ".\\fastboot_images\\r58-kernel"}));
    EXPECT_EQ(kernel.Program(), "fastboot\\fastboot");
    EXPECT_EQ(Command::Devices().Line(), "fastboot\\fastboot devices ");
    EXPECT_EQ(Command::Reboot().Line(), "fastboot\\fastboot reboot ");
    // The erase has no image: the folder is not sent.
    EXPECT_EQ(Command::Step(fastboot::RunStep(10), kFolder).Line(),
              "fastboot\\fastboot erase fat ");
}

TEST(CommandTest, TheDeviceIsNamedAfterTheProgram) {
    // The -s pair goes between program and verb, which moves the verb from the second word to the
    // fourth.
    const Command selected = Command::Step(fastboot::RunStep(2), kFolder).ForDevice("usb:1-2");
    EXPECT_EQ(selected.Line(),
              "fastboot\\fastboot -s usb:1-2 flash fwbl1 .\\fastboot_images\\bl\\bl1.bin ");
    EXPECT_EQ(selected.Argv(),
              (std::vector<std::string>{"fastboot\\fastboot", "-s", "usb:1-2", "flash", "fwbl1",
                                        ".\\fastboot_images\\bl\\bl1.bin"}));
    EXPECT_EQ(Command::Devices().WithUsbPaths().Line(), "fastboot\\fastboot devices -l ");
}

struct KindCase {
    const char* name;
    Command command;
    Kind kind;
};

class CommandKindTest : public ::testing::TestWithParam<KindCase> {};

// The kind must survive ForDevice and WithUsbPaths, although both change the words of the line.
TEST_P(CommandKindTest, StaysWhatItWasMadeAsPastTheDevice) {
    EXPECT_EQ(GetParam().command.kind(), GetParam().kind) << GetParam().command.Line();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandKindTest,
    ::testing::Values(
        KindCase{"devices", Command::Devices(), Kind::kPoll},
        KindCase{"devices_long", Command::Devices().WithUsbPaths(), Kind::kPoll},
        KindCase{"reboot", Command::Reboot(), Kind::kReboot},
        KindCase{"reboot_for_a_device", Command::Reboot().ForDevice("usb:1-2"), Kind::kReboot},
        KindCase{"devices_for_a_device", Command::Devices().ForDevice("usb:1-2"), Kind::kPoll},
        KindCase{"erase", Command::Step(fastboot::RunStep(10), kFolder), Kind::kWrite},
        // A device named like a verb is still the device.
        KindCase{"device_named_reboot",
                 Command::Step(fastboot::RunStep(6), kFolder).ForDevice("reboot"), Kind::kWrite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandTest, OnlyAWriteIsJudged) {
    const std::string finished = testing_support::Fixture("new-flash-ok.txt");
    const std::string refused = testing_support::Fixture("new-flash-fail.txt");
    const Command write = Command::Step(fastboot::RunStep(6), kFolder);
    EXPECT_EQ(fastboot::ReplyTo(write, finished).verdict, fastboot::Verdict::kFinished);
    EXPECT_EQ(fastboot::ReplyTo(write, refused).verdict, fastboot::Verdict::kFailed);
    // A write that printed nothing counts as failed, since nothing shows that it finished.
    EXPECT_EQ(fastboot::ReplyTo(write, "").verdict, fastboot::Verdict::kFailed);
    EXPECT_EQ(fastboot::ReplyTo(write, refused).output.str(), refused);
    // Neither transcript may give a poll or a reboot a verdict, not even the one that makes a
    // write fail.
    for (const Command& command : {Command::Devices(), Command::Reboot()}) {
        EXPECT_EQ(fastboot::ReplyTo(command, finished).verdict, fastboot::Verdict::kNotJudged)
            << command.Line();
        EXPECT_EQ(fastboot::ReplyTo(command, refused).verdict, fastboot::Verdict::kNotJudged)
            << command.Line();
    }
}

TEST(CommandTest, ALineFitsUpToTheLimit) {
    const std::string head = "p ";  // the program and the space before the word
    // The closing space counts too: 2 characters of head, kMaxCommandLine - 3 of word and 1 space
    // make exactly kMaxCommandLine, which still fits.
    EXPECT_TRUE(
        Command("p", {std::string(fastboot::kMaxCommandLine - head.size() - 1, 'w')}).Fits());
    // One more w makes the line kMaxCommandLine + 1 characters long, the shortest that is refused.
    EXPECT_FALSE(Command("p", {std::string(fastboot::kMaxCommandLine - head.size(), 'w')}).Fits());
}

}  // namespace
