// A whole file's bytes as text, for tests that check what a program wrote.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// Empty when the file cannot be read.
std::string FileText(const std::filesystem::path& file);

}  // namespace testing_support
