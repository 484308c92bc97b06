// The dialog's transcripts: a file per run, the current run's transcript behind the dialog's
// process seam and its window calls.
#include "app/run_transcripts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/recording_runner.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/watched_runner.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "run-";
constexpr const char* kSuffix = ".log";

std::string FileStamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto second = floor<seconds>(now);
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{second - day};
    std::ostringstream out;
    out << std::setfill('0') << static_cast<int>(date.year()) << '-' << std::setw(2)
        << static_cast<unsigned>(date.month()) << '-' << std::setw(2)
        << static_cast<unsigned>(date.day()) << '-' << std::setw(2) << time.hours().count()
        << std::setw(2) << time.minutes().count() << std::setw(2) << time.seconds().count();
    return out.str();
}

// Makes folder and what is missing above it, each open to its owner only.
bool MakeFolders(const fs::path& folder, std::error_code& error) {
    if (fs::is_directory(folder, error)) return true;
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !MakeFolders(folder.parent_path(), error)) {
        return false;
    }
    if (!fs::create_directory(folder, error)) return fs::is_directory(folder, error);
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

// The transcript of the run under way, taken by the dialog's process seam and window calls.
class RunRecord {
  public:
    explicit RunRecord(std::shared_ptr<fastboot::CommandRunner> console)
        : m_console(std::move(console)) {}

    void Begin(const fs::path& folder) {
        std::string error;
        std::shared_ptr<cli::Transcript> transcript;
        const fs::path file = folder.empty()
                                  ? fs::path()
                                  : NewTranscriptFile(folder, std::chrono::system_clock::now(),
                                                      kTranscriptsKept, error);
        if (folder.empty()) error = "neither XDG_STATE_HOME nor HOME names a folder";
        if (!file.empty()) {
            transcript = cli::Transcript::Open(file, "recovery in " + cli::WorkFolder(), error,
                                               "tavik-recovery");
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_transcript = transcript;
        m_window.reset();
        m_runner.reset();
        if (!transcript) {
            std::fprintf(stderr, "tavik-recovery: this run has no transcript: %s\n", error.c_str());
            return;
        }
        m_window = std::make_shared<cli::TerminalWindow>(transcript->LogLines(),
                                                         platform::Terminal::kNone);
        m_runner = std::make_shared<cli::RecordingRunner>(m_console, transcript,
                                                          cli::WatchedRunner::FindsTheDevice);
    }

    std::shared_ptr<ui::Window> Window() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_window;
    }
    std::shared_ptr<fastboot::CommandRunner> Runner() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_runner ? m_runner : m_console;
    }

  private:
    const std::shared_ptr<fastboot::CommandRunner> m_console;
    std::mutex m_lock;  // guards the pointers only, never held across a call
    std::shared_ptr<cli::Transcript> m_transcript;
    std::shared_ptr<cli::TerminalWindow> m_window;
    std::shared_ptr<fastboot::CommandRunner> m_runner;
};

class RecordedWindow final : public ui::Window {
  public:
    explicit RecordedWindow(std::shared_ptr<RunRecord> record) : m_record(std::move(record)) {}
    void SetLogText(const CString& strText) override {
        if (auto window = m_record->Window()) window->SetLogText(strText);
    }
    void FocusLog() override {}
    void ScrollLogToEnd() override {}
    void EnableButton(ui::Button button, bool bEnable) override {
        if (auto window = m_record->Window()) window->EnableButton(button, bEnable);
    }

  private:
    const std::shared_ptr<RunRecord> m_record;
};

class RecordedRunner final : public fastboot::CommandRunner {
  public:
    explicit RecordedRunner(std::shared_ptr<RunRecord> record) : m_record(std::move(record)) {}
    CString Run(const CString& strCommand, const CString& strArgument) override {
        return m_record->Runner()->Run(strCommand, strArgument);
    }
    bool CanStart(const CString& strCommand) override {
        return m_record->Runner()->CanStart(strCommand);
    }

  private:
    const std::shared_ptr<RunRecord> m_record;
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
    const std::string stamp = FileStamp(now);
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

void RecordEachRun(ui::DialogActions& actions, fs::path folder) {
    auto record = std::make_shared<RunRecord>(actions.services.runner);
    actions.services.runner = std::make_shared<RecordedRunner>(record);
    actions.echo = std::make_shared<RecordedWindow>(record);
    actions.start = [record, folder = std::move(folder),
                     start = std::move(actions.start)](const std::shared_ptr<ui::RunState>& state) {
        record->Begin(folder);
        return start(state);
    };
}

}  // namespace app
