// --install-udev-rule on Linux: the install that Install Driver starts.
#include <iostream>

#include "app/cli_udev_rule.h"
#include "driver/udev_rule_posix.h"

namespace cli {

int InstallUdevRuleCommand() {
    return driver::InstallUdevRule(driver::MachineUdevSystem(), std::cout);
}

}  // namespace cli
