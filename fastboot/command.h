// A fastboot command as a value: its program, its words, and the line fastboot is given on
// Windows. Made once; the device it is for is added through it, and its reply judged once.
#pragma once

#include <string>
#include <vector>

#include "fastboot/run_catalogue.h"
#include "platform/cstring.h"

namespace fastboot {

// The program every command of a run starts, as the fixed paths name it.
inline constexpr const char* kFastboot = "fastboot\\fastboot";
// The longest line a command may have: a longer one would be cut short, and is never run.
constexpr int kMaxCommandLine = 1023;

class Command {
  public:
    // A poll only lists the devices; a write flashes or erases; a reboot is never judged.
    enum class Kind { kPoll, kWrite, kReboot };

    // "fastboot\fastboot devices".
    static Command Devices();
    // "fastboot\fastboot reboot".
    static Command Reboot();
    // A row of the run's catalogue: "flash <partition> <folder><image>", or "erase <partition>".
    static Command Step(const StepRow& row, const CString& strFolder);
    // Any other program and its words, as the tests' helper children take them.
    Command(std::string program, std::vector<std::string> words, Kind kind = Kind::kWrite);

    // The same command for the device at usbPath alone: "-s <path>" after the program.
    Command ForDevice(const std::string& usbPath) const;
    // The same poll naming each device's USB path: "devices -l".
    Command WithUsbPaths() const;

    Kind kind() const { return m_kind; }
    const std::string& Program() const { return m_program; }
    // The program, then its words: what a POSIX child is started with.
    std::vector<std::string> Argv() const;
    // The program and its words joined by single spaces, as a transcript shows them.
    std::string Text() const;
    // The CreateProcess command line, as fastboot on Windows sees it: Text, unquoted, and the
    // one space after it that every line the tool sends has ended in.
    std::string Line() const;
    // Whether Line is at most kMaxCommandLine characters.
    bool Fits() const;

  private:
    std::string m_program;
    std::vector<std::string> m_words;
    Kind m_kind;
};

enum class Verdict { kNotJudged, kFinished, kFailed };

// What a command printed, and what that says.
struct Reply {
    CString output;
    Verdict verdict = Verdict::kNotJudged;
};

// The reply of a command that printed strOutput: a write is judged, a poll or a reboot is not.
Reply ReplyTo(const Command& command, CString strOutput);

// 0 when a flash or erase transcript reports success, else -1.
int JudgeStepOutput(const CString& strOutput);

}  // namespace fastboot
