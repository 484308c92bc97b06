// The dialog's transcripts: a file per run, the current run's transcript behind the dialog's
// process seam and its window calls, and the notes on it below the log.
#include "app/run_transcripts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include "app/log_box_text.h"
#include "cli/recording_runner.h"
#include "cli/reports.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/watched_runner.h"
#include "platform/console.h"
#include "platform/utc_stamp.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "run-";
constexpr const char* kSuffix = ".log";

// Makes folder and what is missing above it, each open to its owner only. On failure error
// holds the reason of the step that failed.
bool MakeFolders(const fs::path& folder, std::error_code& error) {
    if (fs::is_directory(folder, error)) return true;
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !MakeFolders(folder.parent_path(), error)) {
        return false;
    }
    // False without an error: another process made it meanwhile.
    if (!fs::create_directory(folder, error)) return !error;
    fs::permissions(folder, fs::perms::owner_all, error);
    return !error;
}

bool IsOurs(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    return entry.is_regular_file() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

// Removes our oldest files until kept remain (the newest, just made, always stays); files of
// others are never touched.
void Prune(const fs::path& folder, std::size_t kept) {
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (IsOurs(entry)) files.emplace_back(entry.last_write_time(error), entry.path());
    }
    if (files.size() <= kept) return;
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i + kept < files.size(); ++i) fs::remove(files[i].second, error);
}

// The dialog's runs as the program records them: each run's transcript, taken from the
// dialog's process seam and window calls, and what the dialog says of it below the log.
class RecordedRuns final : public ui::Window, public std::enable_shared_from_this<RecordedRuns> {
  public:
    explicit RecordedRuns(std::shared_ptr<fastboot::CommandRunner> console)
        : m_console(std::move(console)) {}

    // Once, as the dialog is made: from now on the dialog shows what its runs show through us.
    void ShowIn(std::shared_ptr<ui::Window> dialog) { m_dialog = std::move(dialog); }

    // On Start, on the GUI thread, before the run's first command.
    void Begin(const fs::path& folder) {
        Run run;
        const fs::path file = folder.empty()
                                  ? fs::path()
                                  : NewTranscriptFile(folder, std::chrono::system_clock::now(),
                                                      kTranscriptsKept, run.missing);
        if (folder.empty()) run.missing = "neither XDG_STATE_HOME nor HOME names a folder";
        if (!file.empty()) {
            run.transcript = cli::Transcript::Open(file, "recovery in " + cli::WorkFolder(),
                                                   run.missing, "tavik-recovery");
        }
        std::shared_ptr<fastboot::CommandRunner> runner = m_console;
        if (run.transcript) {
            runner = std::make_shared<cli::RecordingRunner>(runner, run.transcript,
                                                            cli::WatchedRunner::FindsTheDevice);
        } else {
            std::fprintf(stderr, "tavik-recovery: this run has no transcript: %s\n",
                         run.missing.c_str());
        }
        if (!run.transcript) run.nowhere = std::make_shared<std::ostream>(nullptr);
        run.window = std::make_shared<cli::TerminalWindow>(
            run.transcript ? run.transcript->LogLines() : *run.nowhere, platform::Terminal::kNone);
        run.runner = std::make_shared<cli::WatchedRunner>(runner, [window = run.window] {
            return window->WaitForEnd(std::chrono::milliseconds(0)).step;
        });
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_run = run;
        }
        {
            std::lock_guard<std::mutex> show(m_showLock);
            m_note = run.transcript ? "" : "This run has no transcript: " + run.missing + ".";
        }
        if (!run.transcript) return;
        // Told on the thread whose write failed; the transcript holds this, so it is there.
        run.transcript->OnWriteFailure([self = weak_from_this(), transcript = run.transcript.get()](
                                           const std::string& reason) {
            if (const auto records = self.lock()) {
                records->SayBelowLog(
                    "The transcript is incomplete: " + cli::TranscriptCut(*transcript, reason) +
                    "; the run goes on.");
            }
        });
    }

    std::string EndForGood() {
        Run run;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_bRunning) return {};
            run = m_run;
        }
        const std::string ending = cli::Ending(run.runner->Brake(), platform::ConsoleClosing());
        run.window->Close();
        if (run.transcript) run.transcript->Note(ending);
        SayBelowLog(ending);
        return ending;
    }

    std::shared_ptr<fastboot::CommandRunner> Runner() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_run.runner ? m_run.runner : m_console;
    }

    void SetLogText(const CString& strText) override {
        if (const auto window = Current().window) window->SetLogText(strText);
        std::lock_guard<std::mutex> show(m_showLock);
        m_strShown = strText;
        ShowLocked();
    }
    void FocusLog() override { m_dialog->FocusLog(); }
    void ScrollLogToEnd() override { m_dialog->ScrollLogToEnd(); }
    void EnableButton(ui::Button button, bool bEnable) override {
        if (button == ui::Button::Start) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bRunning = !bEnable && m_run.runner;
        }
        const Run run = Current();
        if (run.window) run.window->EnableButton(button, bEnable);
        // The run has ended: said before Start can begin the next one.
        if (run.window && button == ui::Button::Start && bEnable) SayBelowLog(EndNote(run));
        m_dialog->EnableButton(button, bEnable);
    }

  private:
    struct Run {
        std::shared_ptr<cli::Transcript> transcript;  // null when it could not be made
        std::string missing;                          // why there is none
        std::shared_ptr<std::ostream> nowhere;        // the log of a run without one goes there
        std::shared_ptr<cli::TerminalWindow> window;  // follows the log, into the transcript
        std::shared_ptr<cli::WatchedRunner> runner;   // tells which write failed
    };

    Run Current() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_run;
    }

    // Why the run failed, as the runner says it below its log, and where its transcript is.
    static std::string EndNote(const Run& run) {
        std::string note;
        if (!run.window->WaitForEnd(std::chrono::milliseconds(0)).completed) {
            note = cli::FailureDetail(run.runner->Now());
        }
        if (!run.transcript) return note + "This run has no transcript: " + run.missing + ".";
        const std::string cut = run.transcript->WriteFailure();
        if (!cut.empty()) {
            return note +
                   "The transcript is incomplete: " + cli::TranscriptCut(*run.transcript, cut) +
                   ".";
        }
        return note + "The transcript of this run: " + run.transcript->Shown();
    }

    void SayBelowLog(const std::string& note) {
        std::lock_guard<std::mutex> show(m_showLock);
        m_note = note;
        ShowLocked();
        m_dialog->ScrollLogToEnd();
    }

    // The dialog is given the text with the note below it; under m_showLock, so that the last
    // text given is the last text shown.
    void ShowLocked() {
        const CString strNote = LogBoxText(m_note);
        m_dialog->SetLogText(strNote.IsEmpty()      ? m_strShown
                             : m_strShown.IsEmpty() ? strNote
                                                    : m_strShown + "\r\n" + strNote);
    }

    const std::shared_ptr<fastboot::CommandRunner> m_console;
    std::shared_ptr<ui::Window> m_dialog;

    std::mutex m_lock;  // guards m_run and m_bRunning only, never held across a call
    Run m_run;
    bool m_bRunning = false;  // from the run's start to its end

    // Held while the dialog is given a text: taken after any transcript write, never before one.
    std::mutex m_showLock;
    CString m_strShown;  // the text a run last showed
    std::string m_note;  // what we say below it
};

class RecordedRunner final : public fastboot::CommandRunner {
  public:
    explicit RecordedRunner(std::shared_ptr<RecordedRuns> records)
        : m_records(std::move(records)) {}
    fastboot::Reply Run(const fastboot::Command& command) override {
        return m_records->Runner()->Run(command);
    }
    bool CanStart(const CString& strCommand) override {
        return m_records->Runner()->CanStart(strCommand);
    }

  private:
    const std::shared_ptr<RecordedRuns> m_records;
};

}  // namespace

fs::path TranscriptFolder(const char* stateHome, const char* home) {
    if (stateHome && fs::path(stateHome).is_absolute())
        return fs::path(stateHome) / "tavik-recovery";
    if (home && fs::path(home).is_absolute()) return fs::path(home) / ".local/state/tavik-recovery";
    return {};
}

fs::path TranscriptFolder() {
    return TranscriptFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

fs::path NewTranscriptFile(const fs::path& folder, std::chrono::system_clock::time_point now,
                           std::size_t kept, std::string& error) {
    std::error_code failure;
    if (!MakeFolders(folder, failure)) {
        error = "cannot make the folder '" + folder.string() + "': " + failure.message();
        return {};
    }
    const std::string stamp = platform::UtcFileStamp(now);
    for (int n = 1; n < 100; ++n) {
        const fs::path file =
            folder / (kPrefix + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + kSuffix);
        // "x": made here and now, never a file of another run or a link someone left.
        errno = 0;
        if (std::FILE* made = std::fopen(file.c_str(), "wx")) {
            std::fclose(made);
            Prune(folder, kept);
            return file;
        }
        if (errno != EEXIST) {
            error = "cannot write in the folder '" + folder.string() + "': " + std::strerror(errno);
            return {};
        }
    }
    error = "too many runs in one second";
    return {};
}

RunEnding RecordEachRun(ui::DialogActions& actions, fs::path folder) {
    auto records = std::make_shared<RecordedRuns>(actions.services.runner);
    actions.services.runner = std::make_shared<RecordedRunner>(records);
    actions.runWindow = [records](std::shared_ptr<ui::Window> dialog) {
        records->ShowIn(std::move(dialog));
        return std::shared_ptr<ui::Window>(records);
    };
    actions.start = [records, folder = std::move(folder),
                     start = std::move(actions.start)](const std::shared_ptr<ui::RunState>& state) {
        records->Begin(folder);
        return start(state);
    };
    return [records] { return records->EndForGood(); };
}

}  // namespace app
