// Libraries planted beside a program under the names of system libraries that Windows does
// not count among its known DLLs, and what shows whether any of them ran.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Copies of the planted library in folder as winmm.dll, bcrypt.dll and comctl32.dll.
void PlantLibraries(const std::filesystem::path& folder);

// The planted libraries in folder that were loaded, by file name; empty when none was.
std::vector<std::string> PlantedThatRan(const std::filesystem::path& folder);

// The environment of a case that plants libraries under wine: wine-run.sh hands the overrides
// on, so that wine prefers a DLL beside a program to its own, as Windows does.
inline constexpr const char* kNativeFirst = TAVIK_NATIVE_FIRST;

// True when a planted library would be loaded where the system looks beside a program: on
// Windows always, under wine only with kNativeFirst's overrides in force.
bool PlantedLibrariesWouldLoad();

}  // namespace testing_support
