// Console services for the headless runner: standard streams, terminal detection, Ctrl-C
// and the programs this process started.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// Opens the null device in place of a missing standard input, output or error, so that no
// file or pipe opened later takes its place; a write to a pipe nobody reads any more fails
// rather than ending the process.
void EnsureStandardStreams();

enum class Terminal {
    kNone,     // a file or a pipe
    kPlain,    // a terminal that shows escape codes as text
    kEscapes,  // a terminal that erases a line on "ESC[K"
};
// What stream writes to; turns on escape codes where the terminal can have them.
Terminal TerminalOf(std::FILE* stream);
// Gives the terminal back the modes TerminalOf changed; called on the way out.
void RestoreTerminal();
// True when both streams write to one place: the same file, pipe or terminal. On Windows two
// pipes, or two consoles, count as one place, as nothing tells them apart.
bool SamePlace(std::FILE* first, std::FILE* second);

// From now on Ctrl-C only counts, and InterruptCount tells how often it came; also where the
// process was started with Ctrl-C ignored. A console that closes counts as well.
void CatchInterrupt();
int InterruptCount();
// True once the console is closing (its window closed, a logoff, a shutdown; on POSIX a SIGHUP
// or a SIGTERM): the process has a few seconds left, too few to wait for a fastboot command.
bool ConsoleClosing();
// What closed it, in words: "the console closed", "the terminal hung up (SIGHUP)", ...
std::string ClosingCause();

// Ends at once every program this process started that still runs (fastboot, sound), just
// before the process leaves.
void EndChildPrograms();

// A command-line argument (UTF-8 on Windows, bytes elsewhere) as a path, and a path as the
// text that shows it on stream.
std::filesystem::path PathFromArgument(const std::string& argument);
std::string ShownPath(const std::filesystem::path& path, std::FILE* stream);

}  // namespace platform
