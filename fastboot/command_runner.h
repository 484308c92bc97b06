// The process seam: run one console command and capture its output.
#pragma once

#include <cstddef>
#include <string>

#include "fastboot/command.h"
#include "platform/cstring.h"

namespace fastboot {

// Starts command without a console window and returns everything the child writes to stdout
// and stderr, in pipe order, once the output has ended. A command that cannot be run gives an
// empty text. On Windows the program is the file in the current directory that the command's
// program names (".exe" added), given to the system by its full path, so that nothing found on
// the search path runs in its place; the command's line is passed as it is, and the child
// inherits nothing but its own pipe end. Implemented once per OS.
CString RunCommand(const Command& command);

// False when strProgram is nowhere to be started: on Linux, no such file in the folder nor on
// PATH, or one that cannot be started. Windows keeps its wait as it always was and says true.
bool ProgramCanStart(const CString& strProgram);

// RunCommand as the headless runner starts its children: on Windows the child is held while it
// runs, so that platform::EndChildPrograms ends it. Elsewhere it is RunCommand.
CString RunHeldCommand(const Command& command);

// A command as RunCommand starts it here, for whoever reads it to run it again: on Linux the
// program's file and the arguments, '/' for each '\', single spaces; on Windows its line, which
// is what the program receives.
std::string LineAsRun(const Command& command);

// Appends one read's bytes, cut short before the first NUL: the result never holds one.
void AppendRead(CString& strResult, const char* pBuffer, std::size_t nRead);

// What the fastboot steps call; tests substitute their own.
class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    virtual Reply Run(const Command& command) = 0;
    // Whether strProgram can be started at all; a runner that cannot tell says yes.
    virtual bool CanStart(const CString& /*strProgram*/) { return true; }
};

// Runs commands for real, through RunCommand.
class ConsoleCommandRunner final : public CommandRunner {
  public:
    Reply Run(const Command& command) override { return ReplyTo(command, RunCommand(command)); }
    bool CanStart(const CString& strProgram) override { return ProgramCanStart(strProgram); }
};

// The headless runner's: through RunHeldCommand.
class HeldCommandRunner final : public CommandRunner {
  public:
    Reply Run(const Command& command) override { return ReplyTo(command, RunHeldCommand(command)); }
};

}  // namespace fastboot
