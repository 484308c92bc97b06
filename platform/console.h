// Console services for the headless runner: terminal detection, Ctrl-C, runnable programs.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// True when stream writes to an interactive terminal rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);

// From now on Ctrl-C only raises a flag, which InterruptRequested reports.
void CatchInterrupt();
bool InterruptRequested();

// The path of a program as the platform starts it ("fastboot/fastboot" gains ".exe" on
// Windows), and whether that file can be started.
std::string ProgramFile(const std::string& path);
bool IsRunnableProgram(const std::string& file);

}  // namespace platform
