// --install-udev-rule: gives the user at the seat access to a device in fastboot mode (Linux).
#pragma once

namespace cli {

// Installs the udev rule, as root or through pkexec, says what happened and returns the
// status: 0 installed, 5 in place already, 1 refused or failed; 2 where there is no udev.
int InstallUdevRuleCommand();

}  // namespace cli
