// The programs the tool starts: where each one is, and what would keep it from starting.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The path of a program as the platform starts it ("fastboot/fastboot" gains ".exe" on
// Windows), and what keeps that file from being started, each in plain words ("is missing");
// empty when it can be.
std::string ProgramFile(const std::string& path);
// The program that starting path runs: ProgramFile(path), or on Linux, when nothing is there,
// the program of the same name found on PATH (the system's fastboot); path when neither is.
std::string ProgramToRun(const std::string& path);
// POSIX: the program of that name in the first absolute folder of PATH that holds one, or of the
// system's default path when PATH is unset; empty when none does.
std::string SystemProgram(const std::string& name);
std::vector<std::string> ProgramProblems(const std::string& file);

// On Linux: the folder that holds the running program, as the system names it (bytes, whatever
// their encoding); empty when the system does not say.
std::filesystem::path ProgramFolder();

}  // namespace platform
