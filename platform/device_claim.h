// One recovery at a time on the machine. Every Tavik QM lists the same serial, so a run that
// names no device talks to whichever is on the bus, and two programs (two dialogs, a dialog
// and the runner, two benches) would write to the same device at once. The claim is the
// system's and ends with the process, however that ends.
#pragma once

#include <string>

namespace platform {

// Claims the machine's devices for this process until it ends. Whoever asks is told
// strProgram and the folder this process works in ("tavik-recovery-cli in /home/tech/fw").
// False when another process holds them: strOther then names it, as it named itself, or says
// that it cannot be told. A second claim by the same process succeeds.
//
// TAVIK_DEVICE_CLAIM in the environment names another claim, so that tests that run side by
// side do not meet.
bool ClaimDevices(const std::string& strProgram, std::string& strOther);

}  // namespace platform
