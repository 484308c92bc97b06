// RunCommand on POSIX: the program started without a shell, stdout and stderr on one pipe; a
// folder without its own fastboot uses the system's.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "fastboot/command_runner.h"
#include "platform/child_process_posix.h"
#include "platform/program_file.h"

namespace fastboot {
namespace {

// The fixed paths are written with backslashes. The words are the command's own, never a line
// parsed by a shell, so nothing in them can change what runs.
std::string Slashed(std::string word) {
    for (char& c : word) {
        if (c == '\\') c = '/';
    }
    return word;
}

// The words of command as they are started: the program by the file that runs.
std::vector<std::string> ArgumentsToRun(const Command& command) {
    std::vector<std::string> args;
    for (const std::string& word : command.Argv()) args.push_back(Slashed(word));
    args[0] = platform::ProgramToRun(args[0]);
    return args;
}

// fastboot leads a process group of its own, so that a terminal's Ctrl-C never cuts a write
// short. A runner that leaves mid-write (a logout, a shutdown) closes the pipe's reading end:
// with SIGPIPE blocked, fastboot's next line fails instead of ending it before the write is done.
const platform::ChildOptions kFastbootStart{
    .stdinFromNull = true, .closed = {}, .ownGroup = true, .sigpipeBlocked = true,
    .channel = std::nullopt};

}  // namespace

bool ProgramCanStart(const CString& strProgram) {
    return platform::ProgramProblems(platform::ProgramToRun(Slashed(strProgram.str()))).empty();
}

CString RunCommand(const Command& command) {
    if (!command.Fits()) return CString();
    std::vector<std::string> args = ArgumentsToRun(command);

    // The caller never waits for the exit; the child is collected when it ends.
    platform::ChildProcess child(args[0], args, kFastbootStart);
    CString strResult;
    char buffer[100];
    for (std::size_t n; (n = child.Read(buffer, sizeof buffer)) > 0;)
        AppendRead(strResult, buffer, n);
    return strResult;
}

std::string LineAsRun(const Command& command) {
    std::string shown;
    for (const std::string& arg : ArgumentsToRun(command)) {
        shown += (shown.empty() ? "" : " ") + arg;
    }
    return shown;
}

// The program is found the same way, and no descriptor but the pipe's reaches the child.
CString RunHeldCommand(const Command& command) { return RunCommand(command); }

}  // namespace fastboot
