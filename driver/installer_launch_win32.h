// Starting the driver package installer that matches this Windows.
// Called by the dialog's Install Driver button, on the dialog's thread.
#pragma once

namespace driver {

// Starts the installer with its window shown and returns at once; nothing is reported.
void LaunchDriverInstaller();

}  // namespace driver
