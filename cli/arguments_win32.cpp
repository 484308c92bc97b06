// The runner's arguments on Windows: the wide command line, so that a folder named outside
// the ANSI code page arrives whole; passed on as UTF-8.
#include "cli/arguments_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/options.h"

namespace cli {

std::optional<std::vector<std::string>> ArgumentsFromWords(const wchar_t* const* words, int count) {
    if (!words) return std::nullopt;
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, words[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1);  // the terminating NUL
        args.push_back(std::move(arg));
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
