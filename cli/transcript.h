// The transcript of a run (--log): plain text appended to a file as the run goes, each line
// stamped with the time (UTC) and written through at once, so a crash or Ctrl-C loses nothing.
// A write that fails (a full disk) never stops the run: the transcript ends there, and whoever
// asked is told at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "cli/line_sink.h"
#include "platform/cstring.h"

namespace cli {

class Transcript {
  public:
    // Opens file for appending and writes the run's heading (what names the run: the folder,
    // and the device with --all) after the program's name. Null, with error set to one line,
    // when it cannot be opened; a heading that cannot be written shows in WriteFailure.
    static std::shared_ptr<Transcript> Open(const std::filesystem::path& file,
                                            const std::string& heading, std::string& error,
                                            const std::string& program = "tavik-recovery-cli");
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // One line of the runner's own.
    void Note(const std::string& text);
    // A command is about to run.
    void CommandBegun(const std::string& line);
    // It ended: how long it took, its whole output and what the run made of it.
    void CommandEnded(std::chrono::steady_clock::duration took, const CString& output,
                      const std::string& verdict);
    // A Ctrl-C taken while a command ran. It stands where it was taken: before that command's
    // output and verdict while they are still to come, else after them, saying so.
    void Interrupt(const std::string& text);
    // Each line written here is a line of the run's log.
    std::ostream& LogLines() { return m_logLines; }

    ~Transcript();
    // The file as the user named it, for messages.
    const std::string& Shown() const { return m_shown; }
    // Empty while every write went through, else the system's reason for the first that did
    // not; nothing more is written after it.
    std::string WriteFailure();
    // Called once, on the writing thread, at the first write that fails, with its reason.
    void OnWriteFailure(std::function<void(const std::string&)> told);

  private:
    Transcript(std::FILE* file, std::string shown);
    void WriteLocked(const std::string& text);

    std::mutex m_lock;
    std::FILE* const m_file;
    const std::string m_shown;
    std::string m_failure;
    bool m_commandOpen = false;  // begun, and its verdict not yet written
    std::function<void(const std::string&)> m_told;
    LineSink m_logLines;
};

// "the transcript 'logs/usb_1-1.log' could not be written (No space left on device)"
std::string TranscriptCut(const Transcript& transcript, const std::string& reason);

// The current directory in UTF-8, to name a run in its heading.
std::string WorkFolder();

// "1.234 s"
std::string SecondsTaken(std::chrono::steady_clock::duration took);

}  // namespace cli
