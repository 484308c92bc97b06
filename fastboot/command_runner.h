// The process seam: run one console command and capture its output.
#pragma once

#include <cstddef>
#include <string>

#include "platform/cstring.h"

namespace fastboot {

// Starts "strCommand strArgument" (joined by one space) without a console window and returns
// everything the child writes to stdout and stderr, in pipe order, once the output has ended.
// A command that cannot be run gives an empty text. On Windows the program is the one in the
// current directory that the line's first word names (".exe" added), given to the system by
// its full path, so that nothing found on the search path runs in its place; the line itself
// is passed as it is, and the child inherits nothing but its own pipe end. Implemented once
// per OS.
CString RunCommand(CString strCommand, CString strArgument);

// False when the program of strCommand (its first word) is nowhere to be started: on Linux, no
// such file in the folder nor on PATH, or one that cannot be started. Windows keeps its wait as
// it always was and says true.
bool ProgramCanStart(const CString& strCommand);

// RunCommand as the headless runner starts its children: on Windows the child is held while it
// runs, so that platform::EndChildPrograms ends it. Elsewhere it is RunCommand.
CString RunHeldCommand(CString strCommand, CString strArgument);

// The joined command line; over kMaxCommandLine characters it is never run.
CString JoinCommandLine(const CString& strCommand, const CString& strArgument);
constexpr int kMaxCommandLine = 1023;

// A command line as RunCommand starts it here, for whoever reads it to run it again: on Linux
// the program's file and the arguments, '/' for each '\', single spaces; on Windows the line
// itself, which is what the program receives.
std::string LineAsRun(const std::string& line);

// Appends one read's bytes, cut short before the first NUL: the result never holds one.
void AppendRead(CString& strResult, const char* pBuffer, std::size_t nRead);

// What the fastboot steps call; tests substitute their own.
class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    virtual CString Run(const CString& strCommand, const CString& strArgument) = 0;
    // Whether strCommand's program can be started at all; a runner that cannot tell says yes.
    virtual bool CanStart(const CString& /*strCommand*/) { return true; }
};

// Runs commands for real, through RunCommand.
class ConsoleCommandRunner final : public CommandRunner {
  public:
    CString Run(const CString& strCommand, const CString& strArgument) override {
        return RunCommand(strCommand, strArgument);
    }
    bool CanStart(const CString& strCommand) override { return ProgramCanStart(strCommand); }
};

// The headless runner's: through RunHeldCommand.
class HeldCommandRunner final : public CommandRunner {
  public:
    CString Run(const CString& strCommand, const CString& strArgument) override {
        return RunHeldCommand(strCommand, strArgument);
    }
};

}  // namespace fastboot
