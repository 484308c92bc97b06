// The service bench: finding the devices, one run per device, the view and the summary.
#include "cli/bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/bench_view.h"
#include "cli/device_runner.h"
#include "cli/exit_status.h"
#include "cli/leave.h"
#include "cli/line_sink.h"
#include "cli/recording_runner.h"
#include "cli/reports.h"
#include "cli/tee_window.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/watched_runner.h"
#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sound.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"

namespace cli {
namespace {

using Kind = WatchedRunner::Kind;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{100};
// While devices are being recovered, a new one is looked for less often: every listing starts
// fastboot, which competes with the runs' own commands.
constexpr int kBusyPollsPerListing = 5;
const char* const kListing = "fastboot\\fastboot devices -l";

const char* const kStopping =
    "Stopping after the fastboot commands under way; press Ctrl-C again to end them and leave "
    "at once.";
const char* const kNoUsbPath =
    "A Tavik QM is listed without a USB path, so --all cannot select it: this fastboot lists "
    "no USB paths. Recover it on its own, without --all.";
const char* const kNoPermission =
    "A device is listed as \"no permissions\": this user may not open it, so it is left "
    "alone. tavik-recovery-cli --install-udev-rule lets the user at the seat open it.";

enum class Outcome { kRunning, kCompleted, kFailed, kNotBack };

// One device's run: the same run as a single device's, with its own window, runner, state
// and watchdog.
struct DeviceRun {
    std::string path;
    std::unique_ptr<LineSink> lines;            // the window's plain lines, to the view
    std::shared_ptr<TerminalWindow> window;     // the run's log, line by line
    std::shared_ptr<TerminalWindow> logWindow;  // the same into the transcript, with --log
    std::shared_ptr<Transcript> transcript;
    std::shared_ptr<WatchedRunner> runner;
    Outcome outcome = Outcome::kRunning;
    std::string ending;  // what the summary says of an ended run
    int waitsSeen = 0;
    Clock::time_point deadline;

    void Close() {
        window->Close();
        if (logWindow) logWindow->Close();
    }
    void Record(const std::string& text) {
        if (transcript) transcript->Note(text);
    }
};

BenchRow RowOf(const DeviceRun& run) {
    const WatchedRunner::Report report = run.runner->Now();
    BenchRow row{run.path, WithoutFullStop(run.window->WaitForEnd({}).step), {}};
    switch (run.outcome) {
        case Outcome::kCompleted:
            row.state = "completed";
            break;
        case Outcome::kFailed:
            row.state = "FAILED";
            break;
        case Outcome::kNotBack:
            row.state = "not back in fastboot mode";
            break;
        case Outcome::kRunning:
            row.state = report.awaitingDevice             ? "waiting for the device"
                        : report.running == Kind::kWrite  ? "writing"
                        : report.running == Kind::kReboot ? "rebooting"
                                                          : "working";
            break;
    }
    return row;
}

std::string TranscriptName(const std::string& path) {
    std::string name = path;
    std::replace(name.begin(), name.end(), ':', '_');
    return name + ".log";
}

class Bench {
  public:
    explicit Bench(const Options& options)
        : m_options(options),
          m_view(std::cout, platform::TerminalOf(stdout) == platform::Terminal::kEscapes),
          m_clock(platform::MakeSystemClock()),
          m_sound(options.sound ? platform::MakeSystemSound() : platform::MakeSilentSound()) {}

    int Run();

  private:
    void Discover();
    void Start(const std::string& path);
    void Follow(DeviceRun& run);
    [[noreturn]] void Interrupted();
    void Summary(const std::string& head);
    void ShowTable();
    bool Busy() const;

    const Options& m_options;
    BenchView m_view;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<platform::Sound> m_sound;
    fastboot::ConsoleCommandRunner m_console;
    std::vector<std::unique_ptr<DeviceRun>> m_runs;
    std::set<std::string> m_endedListed;  // paths of ended runs not yet seen to leave
    bool m_toldNoUsbPath = false;
    bool m_toldNoPermission = false;
};

bool Bench::Busy() const {
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const auto& run) { return run->outcome == Outcome::kRunning; });
}

void Bench::Discover() {
    const std::vector<fastboot::ListedDevice> listed =
        fastboot::ParseDeviceListing(m_console.Run(kListing, ""));
    std::erase_if(m_endedListed, [&](const std::string& path) {
        return std::none_of(listed.begin(), listed.end(),
                            [&](const auto& device) { return device.usbPath == path; });
    });
    for (const fastboot::ListedDevice& device : listed) {
        if (!device.accessible) {
            if (!std::exchange(m_toldNoPermission, true)) m_view.Note(kNoPermission);
            continue;
        }
        if (!(fastboot::CleanDeviceList(device.serial.c_str()) ==
              CString(recovery::kExpectedDevice))) {
            continue;
        }
        if (device.usbPath.empty()) {
            if (!std::exchange(m_toldNoUsbPath, true)) m_view.Note(kNoUsbPath);
            continue;
        }
        const bool known =
            m_endedListed.count(device.usbPath) > 0 ||
            std::any_of(m_runs.begin(), m_runs.end(), [&](const auto& run) {
                return run->outcome == Outcome::kRunning && run->path == device.usbPath;
            });
        if (!known) Start(device.usbPath);
    }
}

void Bench::Start(const std::string& path) {
    auto run = std::make_unique<DeviceRun>();
    run->path = path;
    std::shared_ptr<fastboot::CommandRunner> console =
        std::make_shared<fastboot::ConsoleCommandRunner>();
    if (!m_options.log.empty()) {
        std::string error;
        run->transcript = Transcript::Open(m_options.log / TranscriptName(path),
                                           "recovery of " + path + " in " + WorkFolder(), error);
        if (!run->transcript) {
            m_view.Note(path + ": " + error + "; nothing was flashed");
            m_endedListed.insert(path);
            return;
        }
        run->logWindow = std::make_shared<TerminalWindow>(run->transcript->LogLines(),
                                                          platform::Terminal::kNone);
        console = std::make_shared<RecordingRunner>(
            console, run->transcript, [path](const CString& strOutput) {
                return WatchedRunner::FindsTheDevice(ListingOf(strOutput, path));
            });
    }
    run->lines = std::make_unique<LineSink>(
        [this, path](const std::string& line) { m_view.DeviceLine(path, line); });
    run->window = std::make_shared<TerminalWindow>(*run->lines, platform::Terminal::kNone);
    std::shared_ptr<ui::Window> window = run->window;
    if (run->logWindow) window = std::make_shared<TeeWindow>(run->window, run->logWindow);
    run->runner = std::make_shared<WatchedRunner>(
        std::make_shared<DeviceRunner>(console, path),
        [window = run->window] { return window->WaitForEnd({}).step; });
    auto state =
        std::make_shared<ui::RunState>(window, ui::RunServices{m_clock, m_sound, run->runner});
    if (!recovery::StartRun(state)) {
        m_view.Note(path + ": the run could not be started");
        m_endedListed.insert(path);
        return;
    }
    m_runs.push_back(std::move(run));
}

// Notes a run's end, or gives up on a device that does not come back within --wait.
void Bench::Follow(DeviceRun& run) {
    if (run.outcome != Outcome::kRunning) return;
    const TerminalWindow::Progress progress = run.window->WaitForEnd({});
    if (progress.over) {
        run.window->FinishLine();
        run.outcome = progress.completed ? Outcome::kCompleted : Outcome::kFailed;
        const WatchedRunner::Report report = run.runner->Now();
        run.ending = progress.completed          ? "completed"
                     : report.failedStep.empty() ? "failed"
                                                 : "failed at " + report.failedStep;
        const std::string detail = progress.completed ? "" : FailureDetail(report);
        if (!detail.empty()) {
            run.Record(detail.substr(0, detail.size() - 1));
            std::string shown = detail;
            for (std::size_t end = shown.find('\n'); end != std::string::npos;
                 end = shown.find('\n')) {
                m_view.DeviceLine(run.path, shown.substr(0, end));
                run.ending += "\n      " + shown.substr(0, end);
                shown.erase(0, end + 1);
            }
        }
        m_endedListed.insert(run.path);
        return;
    }
    const WatchedRunner::Report report = run.runner->Now();
    if (!m_options.waitSeconds || !report.awaitingDevice) return;
    if (report.waits != run.waitsSeen) {
        run.waitsSeen = report.waits;
        run.deadline = Clock::now() + std::chrono::seconds(*m_options.waitSeconds);
    } else if (Clock::now() >= run.deadline) {
        // Its worker is held at its next command for good.
        run.runner->Brake();
        run.Close();
        run.outcome = Outcome::kNotBack;
        run.ending = report.rebooted
                         ? "did not come back in fastboot mode within " +
                               Seconds(*m_options.waitSeconds) + " of its reboot"
                         : "was not listed again within " + Seconds(*m_options.waitSeconds);
        run.Record("The device " + run.ending + ".");
        m_view.DeviceLine(run.path, "The device " + run.ending + ".");
    }
}

void Bench::ShowTable() {
    std::vector<BenchRow> rows;
    for (const auto& run : m_runs) rows.push_back(RowOf(*run));
    m_view.Show(rows);
}

void Bench::Summary(const std::string& head) {
    m_view.Settle();
    std::string text = head;
    for (const auto& run : m_runs) text += "\n  " + run->path + ": " + run->ending;
    m_view.Note(text);
}

[[noreturn]] void Bench::Interrupted() {
    std::vector<DeviceRun*> running;
    for (const auto& run : m_runs) {
        if (run->outcome != Outcome::kRunning) continue;
        run->runner->Brake();
        run->Close();
        running.push_back(run.get());
    }
    const auto writing = [](DeviceRun* run) {
        const Kind kind = run->runner->Now().running;
        return kind == Kind::kWrite || kind == Kind::kReboot;
    };
    if (std::any_of(running.begin(), running.end(), writing)) {
        m_view.Note(kStopping);
        for (DeviceRun* run : running) {
            while (writing(run)) {
                if (platform::InterruptCount() > 1) break;
                run->runner->WaitIdle(kPollInterval);
            }
        }
    }
    for (DeviceRun* run : running) {
        const WatchedRunner::Report report = run->runner->Now();
        const bool cut = report.running == Kind::kWrite || report.running == Kind::kReboot;
        run->ending = cut ? CutShort(report) : WhereLeft(report);
        run->Record(run->ending);
    }
    ShowTable();
    Summary("Interrupted. Where each device was left:");
    LeaveEarly(kExitInterrupted);
}

int Bench::Run() {
    platform::CatchInterrupt();
    auto idleSince = Clock::now();
    for (int round = 0;; ++round) {
        if (platform::InterruptCount() > 0) Interrupted();
        if (!Busy() || round % kBusyPollsPerListing == 0) Discover();
        for (const auto& run : m_runs) Follow(*run);
        ShowTable();
        if (Busy()) {
            idleSince = Clock::now();
        } else if (m_options.waitSeconds &&
                   Clock::now() - idleSince >= std::chrono::seconds(*m_options.waitSeconds)) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    if (m_runs.empty()) {
        m_view.Note("No Tavik QM in fastboot mode appeared within " +
                    Seconds(*m_options.waitSeconds) + ".");
        return kExitNoDevice;
    }
    const auto completed = std::count_if(m_runs.begin(), m_runs.end(), [](const auto& run) {
        return run->outcome == Outcome::kCompleted;
    });
    const auto failed = static_cast<long>(m_runs.size()) - completed;
    Summary("Summary: " + std::to_string(completed) + " completed, " + std::to_string(failed) +
            " failed.");
    return failed == 0 ? kExitCompleted : kExitFailed;
}

}  // namespace

int RecoverAll(const Options& options) {
    if (!options.log.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.log, error);
        if (!std::filesystem::is_directory(options.log)) {
            std::cerr << "tavik-recovery-cli: --log with --all names a folder for the "
                         "transcripts, and '"
                      << platform::ShownPath(options.log, stderr) << "' cannot be one"
                      << (error ? ": " + error.message() : std::string())
                      << "; nothing was flashed\n";
            return kExitUsage;
        }
    }
    Bench bench(options);
    return bench.Run();
}

}  // namespace cli
