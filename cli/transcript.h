// The transcript of a run (--log): plain text appended to a file as the run goes, each line
// stamped with the time (UTC) and written through at once, so a crash or Ctrl-C loses nothing.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "cli/line_sink.h"
#include "platform/cstring.h"

namespace cli {

class Transcript {
  public:
    // Opens file for appending and writes the run's heading (what names the run: the folder,
    // and the device with --all). Null, with error set to one line, when it cannot.
    static std::shared_ptr<Transcript> Open(const std::filesystem::path& file,
                                            const std::string& heading, std::string& error);
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // One line of the runner's own.
    void Note(const std::string& text);
    // A command is about to run.
    void CommandBegun(const std::string& line);
    // It ended: how long it took, its whole output and what the run made of it.
    void CommandEnded(std::chrono::steady_clock::duration took, const CString& output,
                      const std::string& verdict);
    // Each line written here is a line of the run's log.
    std::ostream& LogLines() { return m_logLines; }

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    explicit Transcript(std::FILE* file);
    void WriteLocked(const std::string& text);

    std::mutex m_lock;
    std::unique_ptr<std::FILE, Closer> m_file;
    LineSink m_logLines;
};

// The current directory in UTF-8, to name a run in its heading.
std::string WorkFolder();

// "1.234 s"
std::string SecondsTaken(std::chrono::steady_clock::duration took);

}  // namespace cli
