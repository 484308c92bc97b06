// The runner's arguments on Windows: the wide command line, so that a folder named outside
// the ANSI code page arrives whole; passed on as UTF-8.
#include "cli/arguments_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/options.h"
#include "platform/wide_text_win32.h"

namespace cli {

std::optional<std::vector<std::string>> ArgumentsFromWords(const wchar_t* const* words, int count) {
    if (!words) return std::nullopt;
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(platform::NarrowFromWide(words[i]));
    }
    return args;
}

std::optional<std::vector<std::string>> Arguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::optional<std::vector<std::string>> args = ArgumentsFromWords(words, count);
    LocalFree(words);
    return args;
}

}  // namespace cli
