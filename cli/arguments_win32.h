// The runner's arguments from the words the system split its wide command line into.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// The words after the program's name, as UTF-8; none when there are no words at all (the
// split failed).
std::optional<std::vector<std::string>> ArgumentsFromWords(const wchar_t* const* words, int count);

}  // namespace cli
