// Planting copies of one library under several names, and reading their markers.
#include "tests/support/planted_libraries_win32.h"

#include <windows.h>

namespace testing_support {
namespace {

const char* const kPlantedNames[] = {"winmm.dll", "bcrypt.dll", "comctl32.dll"};

}  // namespace

void PlantLibraries(const std::filesystem::path& folder) {
    for (const char* name : kPlantedNames) {
        // Overwriting lets a folder be planted again; without it copy_file throws when the name
        // exists.
        std::filesystem::copy_file(TAVIK_PLANTED_LIBRARY, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

std::vector<std::string> PlantedThatRan(const std::filesystem::path& folder) {
    std::vector<std::string> ran;
    for (const char* name : kPlantedNames) {
        // The marker keeps the library's extension, as in "winmm.dll.ran".
        if (std::filesystem::exists(folder / (std::string(name) + ".ran"))) ran.push_back(name);
    }
    return ran;
}

bool PlantedLibrariesWouldLoad() {
    // Only wine's ntdll exports this function, so finding it tells wine from Windows.
    const bool bWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!bWine) return true;
    char szOverrides[4096] = {};
    const DWORD nLength = ::GetEnvironmentVariableA("WINEDLLOVERRIDES", szOverrides, 4096);
    const std::string strWanted = kNativeFirst;
    // A length of 4096 or more means the value did not fit and the buffer cannot be used. The
    // search is for what follows the first '=': for "NAME=value" it looks for "value" anywhere in
    // the variable, so other overrides may surround it.
    return nLength < 4096 &&
           std::string(szOverrides).find(strWanted.substr(strWanted.find('=') + 1)) !=
               std::string::npos;
}

}  // namespace testing_support
