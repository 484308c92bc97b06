// The simulator prints, byte for byte but for timings, what the real clients printed in the
// captured transcripts, so the tool is judged on the simulator as it is on a device.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/simulator/console_text.h"
#include "tests/simulator/simulator_folder.h"
#include "tests/support/fakes.h"

namespace simulator_tests {
namespace {

// Runs one command line per case under a given scenario and compares the whole console output with
// a stored fixture. Line ends, path separators and timings are evened out first, so that any other
// difference in the text fails the case. Each case gets its own folder from SimulatorTest, so no
// device state or removed image carries over to the next.
struct TranscriptCase {
    // Also the source of the test's name, so each case needs a fixture of its own.
    const char* pszFixture;
    const char* pszScenario;
    const char* pszCommandLine;  // r58-system.img is 20 KB, as in the captures
    bool bRemoveKernel;
};

// Without this, GoogleTest would show the case as raw bytes.
void PrintTo(const TranscriptCase& c, std::ostream* out) { *out << c.pszFixture; }

class Transcripts : public SimulatorTest, public ::testing::WithParamInterface<TranscriptCase> {};

TEST_P(Transcripts, MatchTheRealClient) {
    const TranscriptCase& c = GetParam();
    m_folder.WriteScenario(c.pszScenario);
    // Deletes the copy in this test's folder, so the sample images stay whole for other cases.
    if (c.bRemoveKernel) m_folder.RemoveImage("r58-kernel");

    std::string output = Lf(RunLine(c.pszCommandLine));
    // A Windows client prints the path as it was given.
    std::replace(output.begin(), output.end(), '\\', '/');
    // Backslashes are replaced in the output alone, so a fixture has to hold its paths with
    // forward slashes.
    EXPECT_EQ(MaskTimes(output), MaskTimes(testing_support::Fixture(c.pszFixture)));
}

// The "new-" fixtures are matched both with no style line and with "style new", which pins the new
// client as the default; the "old-" ones need "style old".
INSTANTIATE_TEST_SUITE_P(
    BothClients, Transcripts,
    ::testing::Values(
        TranscriptCase{"devices-one.txt", "", "fastboot\\fastboot devices", false},
        TranscriptCase{"new-flash-ok.txt", "",
                       "fastboot\\fastboot flash bootloader .\\fastboot_images\\r58-system.img",
                       false},
        TranscriptCase{"new-flash-fail.txt", "fail system",
                       "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img", false},
        TranscriptCase{"new-flash-nofile.txt", "",
                       "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel", true},
        TranscriptCase{"new-erase-ok.txt", "style new", "fastboot\\fastboot erase fat", false},
        TranscriptCase{"new-erase-fail.txt", "fail userdata", "fastboot\\fastboot erase userdata",
                       false},
        TranscriptCase{"new-reboot.txt", "", "fastboot\\fastboot reboot", false},
        TranscriptCase{"old-flash-ok.txt", "style old",
                       "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img", false},
        TranscriptCase{"old-flash-fail.txt", "style old\nfail system",
                       "fastboot\\fastboot flash system .\\fastboot_images\\r58-system.img", false},
        TranscriptCase{"old-flash-nofile.txt", "style old",
                       "fastboot\\fastboot flash kernel .\\fastboot_images\\r58-kernel", true},
        TranscriptCase{"old-erase-ok.txt", "style old", "fastboot\\fastboot erase fat", false},
        TranscriptCase{"old-reboot.txt", "style old", "fastboot\\fastboot reboot", false}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a name and refuses duplicates.
        // "old-flash-nofile.txt" loses its extension, then its dashes, and becomes
        // "old_flash_nofile".
        std::string name = info.param.pszFixture;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace simulator_tests
