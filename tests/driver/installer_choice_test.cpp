// The choice between the 64-bit and the 32-bit driver package installer.
// One table covers the lookup's outcomes and the 64-bit build.
#include "driver/installer_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    const char* pszWhat;
    bool b64BitProcess;
    std::optional<int> nIsWow64;
    const char* pszExpected;
};

TEST(InstallerChoice, FollowsTheOperatingSystemsWordSize) {
    const Case cases[] = {
        {"system without IsWow64Process", false, std::nullopt, "usb_driver\\DPInst_x32"},
        {"32-bit Windows", false, 0, "usb_driver\\DPInst_x32"},
        {"32-bit process on 64-bit Windows", false, 1, "usb_driver\\DPInst_x64"},
        {"any nonzero BOOL counts", false, -1, "usb_driver\\DPInst_x64"},
        {"64-bit build, which IsWow64Process calls native", true, 0, "usb_driver\\DPInst_x64"},
        {"64-bit build, lookup missing", true, std::nullopt, "usb_driver\\DPInst_x64"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(driver::ChooseInstaller(c.b64BitProcess, c.nIsWow64)), c.pszExpected)
            << c.pszWhat;
    }
}

}  // namespace
