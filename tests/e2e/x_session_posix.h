// Working a program's windows from outside, as a user does, through the X server (xdotool).
// Every wait has a limit and says what it waited for.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/deadline.h"

namespace testing_support {

// Runs xdotool with args and returns what it printed; waits for that process only, and for at
// most a minute: nullopt when it could not start, failed or had to be killed.
std::optional<std::string> Xdotool(const std::vector<std::string>& args);

// The first visible window of pid whose name matches the regular expression name, waited for up
// to limit; "" when none appeared.
std::string WaitForWindow(pid_t pid, const std::string& name, std::chrono::seconds limit);

std::string WindowName(const std::string& window);

// Gives window the keyboard and waits (up to limit) until it has it.
::testing::AssertionResult Focus(const std::string& window,
                                 std::chrono::milliseconds limit = kWaitLimit);

// False once pid has ended; leaves it to be reaped by its owner.
bool Running(pid_t pid);

// Presses Escape until pid has ended; fails when it runs on past limit.
::testing::AssertionResult EscapeEndsIt(pid_t pid, std::chrono::milliseconds limit);

}  // namespace testing_support
