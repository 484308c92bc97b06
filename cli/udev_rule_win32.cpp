// --install-udev-rule on Windows, which has no udev: the USB driver comes with Install Driver.
#include <iostream>

#include "cli/exit_status.h"
#include "cli/udev_rule.h"

namespace cli {

int InstallUdevRuleCommand() {
    std::cerr << "tavik-recovery-cli: --install-udev-rule is for Linux; on Windows, Install "
                 "Driver in Tavik_Recovery.exe installs the USB driver.\n";
    return kExitUsage;
}

}  // namespace cli
