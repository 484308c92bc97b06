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

// The fixed paths are written with backslashes; the line is split on spaces, never parsed
// by a shell, so nothing in it can change what runs.
std::vector<std::string> SplitArguments(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    for (char c : line) {
        if (c == ' ') {
            if (!current.empty()) args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c == '\\' ? '/' : c);
        }
    }
    if (!current.empty()) args.push_back(std::move(current));
    return args;
}

// The words of line as they are started: the program by the file that runs.
std::vector<std::string> ArgumentsToRun(const std::string& line) {
    std::vector<std::string> args = SplitArguments(line);
    if (!args.empty()) args[0] = platform::ProgramToRun(args[0]);
    return args;
}

// fastboot leads a process group of its own, so that a terminal's Ctrl-C never cuts a write
// short. A runner that leaves mid-write (a logout, a shutdown) closes the pipe's reading end:
// with SIGPIPE blocked, fastboot's next line fails instead of ending it before the write is done.
const platform::ChildOptions kFastbootStart{
    .stdinFromNull = true, .closed = {}, .ownGroup = true, .sigpipeBlocked = true};

}  // namespace

bool ProgramCanStart(const CString& strCommand) {
    const std::vector<std::string> args = SplitArguments(strCommand.str());
    return !args.empty() && platform::ProgramProblems(platform::ProgramToRun(args[0])).empty();
}

CString RunCommand(CString strCommand, CString strArgument) {
    const CString strLine = JoinCommandLine(strCommand, strArgument);
    if (strLine.GetLength() > kMaxCommandLine) return CString();
    std::vector<std::string> args = ArgumentsToRun(strLine.str());
    if (args.empty()) return CString();

    // The caller never waits for the exit; the child is collected when it ends.
    platform::ChildProcess child(args[0], args, kFastbootStart);
    CString strResult;
    char buffer[100];
    for (std::size_t n; (n = child.Read(buffer, sizeof buffer)) > 0;)
        AppendRead(strResult, buffer, n);
    return strResult;
}

std::string LineAsRun(const std::string& line) {
    std::string shown;
    for (const std::string& arg : ArgumentsToRun(line)) shown += (shown.empty() ? "" : " ") + arg;
    return shown;
}

// The program is found the same way, and no descriptor but the pipe's reaches the child.
CString RunHeldCommand(CString strCommand, CString strArgument) {
    return RunCommand(std::move(strCommand), std::move(strArgument));
}

}  // namespace fastboot
