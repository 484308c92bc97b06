// The Linux dialog's transcripts: each run's, in the runner's --log format, in a file of its own
// under $XDG_STATE_HOME/tavik-recovery/, the newest few kept. The Windows program writes none.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "ui/dialog_actions.h"

namespace app {

inline constexpr std::size_t kTranscriptsKept = 10;

// $XDG_STATE_HOME/tavik-recovery when that is an absolute path, else
// $HOME/.local/state/tavik-recovery; empty when neither names a folder.
std::filesystem::path TranscriptFolder(const char* stateHome, const char* home);
std::filesystem::path TranscriptFolder();

// A new, empty file in folder named for now (UTC), "run-2026-01-05-142233.log", made with the
// folders above it that are missing (only their owner may enter those); then our oldest files
// there are removed so that kept remain. Empty, with error set to one line, when it cannot.
std::filesystem::path NewTranscriptFile(const std::filesystem::path& folder,
                                        std::chrono::system_clock::time_point now, std::size_t kept,
                                        std::string& error);

// From now on each Start of actions records its run in a new file in folder, and the dialog
// says below the log at the run's end where that file is, and for a failed step the command
// line and fastboot's last lines, as the runner does. A run whose file cannot be made or
// written goes on without it; the dialog says so, with the system's reason, at once and again
// at the end (a file that cannot be made also on stderr).
//
// The function returned ends the run under way for good, as the session ends the program: no
// further command starts, and the transcript and the log box say where the device was left, in
// the runner's words (cli::Ending). It returns what was said, empty when no run is under way.
// Called off the GUI thread, since the log box's text goes there and is waited for.
using RunEnding = std::function<std::string()>;
RunEnding RecordEachRun(ui::DialogActions& actions, std::filesystem::path folder);

}  // namespace app
