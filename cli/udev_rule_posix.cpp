// --install-udev-rule on Linux: the install that Install Driver starts.
#include "driver/udev_rule_posix.h"

#include <iostream>

#include "cli/udev_rule.h"

namespace cli {

int InstallUdevRuleCommand() {
    return driver::InstallUdevRule(driver::MachineUdevSystem(), std::cout);
}

}  // namespace cli
