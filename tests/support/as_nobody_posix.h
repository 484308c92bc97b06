// Permission bits do not bind root: a test of what they refuse runs that part as the user
// nobody when the suite runs as root, and skips, saying why, where nobody cannot do it.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// In a child about to be tested: gives up root for the user nobody, for good; false when the
// switch fails.
bool BecomeNobody();

// Empty when the user nobody may reach path (search every folder on the way to it, and the
// path itself when it is a folder); else why not, for the skip.
std::string WhyNobodyCannotReach(const std::filesystem::path& path);

}  // namespace testing_support
