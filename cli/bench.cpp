// The service bench: finding the devices, one run per device, the view and the summary.
#include "cli/bench.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/bench_lock.h"
#include "cli/bench_ports.h"
#include "cli/bench_sound.h"
#include "cli/bench_view.h"
#include "cli/device_runner.h"
#include "cli/exit_status.h"
#include "cli/leave.h"
#include "cli/line_sink.h"
#include "cli/recording_runner.h"
#include "cli/reports.h"
#include "cli/terminal_size.h"
#include "cli/terminal_window.h"
#include "cli/transcript.h"
#include "cli/watched_runner.h"
#include "fastboot/command_runner.h"
#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sound.h"
#include "recovery/image_checks.h"
#include "recovery/image_gate.h"
#include "recovery/recovery_sequence.h"
#include "ui/run_state.h"
#include "ui/string_table.h"
#include "ui/tee_window.h"

namespace cli {
namespace {

using Kind = WatchedRunner::Kind;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{100};
// While devices are being recovered, a new one is looked for less often: every listing starts
// fastboot, which competes with the runs' own commands.
constexpr int kBusyPollsPerListing = 5;
const char* const kListing = "fastboot\\fastboot devices -l";
const char* const kFastbootMode = "fastboot";

const char* const kStopping =
    "Stopping after the fastboot commands under way; press Ctrl-C again to end them and leave "
    "at once.";
const char* const kNoUsbPath =
    "A Tavik QM is listed without a USB path, so --all cannot select it: this fastboot lists "
    "no USB paths. Recover it on its own, without --all.";
const char* const kNoPermission =
    "A device is listed as \"no permissions\": this user may not open it, so it is left "
    "alone. tavik-recovery-cli --install-udev-rule lets the user at the seat open it.";
const char* const kCameBack = "completed; back in fastboot mode, not flashed again";

enum class Outcome { kRunning, kCompleted, kFailed };

// The listing runs on a thread of its own: a fastboot that does not answer must not keep the
// bench from its Ctrl-C and its --wait.
class Lister {
  public:
    Lister() : m_shared(std::make_shared<Shared>()) {
        std::thread([shared = m_shared] { shared->Loop(); }).detach();
    }
    // Starts a listing unless one is under way or its answer has not been taken.
    void Ask() {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (m_shared->inFlight || m_shared->answer) return;
        m_shared->inFlight = true;
        m_shared->wake.notify_one();
    }
    std::optional<CString> Take() {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        return std::exchange(m_shared->answer, std::nullopt);
    }
    bool InFlight() {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        return m_shared->inFlight;
    }

  private:
    // Shared with the thread, which outlives the bench until the process ends.
    struct Shared {
        std::mutex lock;
        std::condition_variable wake;
        bool inFlight = false;
        std::optional<CString> answer;
        void Loop() {
            fastboot::HeldCommandRunner console;
            for (;;) {
                {
                    std::unique_lock<std::mutex> held(lock);
                    wake.wait(held, [this] { return inFlight; });
                }
                CString output = console.Run(kListing, "");
                std::lock_guard<std::mutex> held(lock);
                answer = std::move(output);
                inFlight = false;
            }
        }
    };
    const std::shared_ptr<Shared> m_shared;
};

// A run's log as the view shows it: the window and the stream of lines it writes into, which
// must live exactly as long as each other.
struct ViewWindow {
    explicit ViewWindow(std::function<void(const std::string&)> onLine)
        : lines(std::move(onLine)), window(lines, platform::Terminal::kNone) {}
    LineSink lines;
    TerminalWindow window;
};

// One device's run: the same run as a single device's, with its own window, runner, state,
// sound and watchdog. Dropped when the run ends, which lets go of them all.
struct DeviceRun {
    std::shared_ptr<TerminalWindow> window;     // the run's log, line by line
    std::shared_ptr<TerminalWindow> logWindow;  // the same into the transcript, with --log
    std::shared_ptr<Transcript> transcript;
    std::shared_ptr<WatchedRunner> runner;
    std::shared_ptr<BenchSound::DeviceSound> sound;
    int waitsSeen = 0;
    Clock::time_point deadline;

    void Close() {
        window->Close();
        if (logWindow) logWindow->Close();
    }
    void Record(const std::string& text) const {
        if (transcript) transcript->Note(text);
    }
};

// Every device the bench took, in the order it took them: what the table and the summary say.
struct Device {
    std::string path;
    std::unique_ptr<DeviceRun> run;  // null once ended
    Outcome outcome = Outcome::kRunning;
    std::string ending;         // what the summary says of an ended run
    std::string transcriptCut;  // why its transcript is incomplete; empty when whole
    BenchRow row;               // its row once ended
    bool shown = true;          // its port is in use or held
};

BenchRow RowOf(const Device& device) {
    if (!device.run) return device.row;
    const DeviceRun& run = *device.run;
    const WatchedRunner::Report report = run.runner->Now();
    return {device.path, WithoutFullStop(run.window->WaitForEnd({}).step),
            report.awaitingDevice             ? "waiting for the device"
            : report.running == Kind::kWrite  ? "writing"
            : report.running == Kind::kReboot ? "rebooting"
                                              : "working"};
}

class Bench {
  public:
    Bench(const Options& options, std::shared_ptr<ui::ImageCheck> images)
        : m_options(options),
          m_images(std::move(images)),
          m_view(std::cout, platform::TerminalOf(stdout) == platform::Terminal::kEscapes,
                 [] { return SizeOf(stdout); }),
          m_clock(platform::MakeSystemClock()),
          m_sound(std::make_shared<BenchSound>(options.sound ? platform::MakeSystemSound()
                                                             : platform::MakeSilentSound())) {}

    int Run();

  private:
    void Discover(const CString& listing);
    void Start(const std::string& path);
    std::unique_ptr<DeviceRun> StartRun(Device& device);
    void Follow(Device& device);
    void End(Device& device, Outcome outcome, BenchRow row);
    [[noreturn]] void Interrupted();
    void Summary(const std::string& head);
    void ShowTable();
    bool Busy() const;

    const Options& m_options;
    const std::shared_ptr<ui::ImageCheck> m_images;
    BenchView m_view;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<BenchSound> m_sound;
    Lister m_lister;
    BenchPorts m_ports;
    std::vector<Device> m_devices;
    std::set<std::string> m_toldMode;  // "path state" of devices listed in another mode
    bool m_toldNoUsbPath = false;
    bool m_toldNoPermission = false;
    bool m_toldNoFastboot = false;
};

bool Bench::Busy() const {
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [](const Device& device) { return device.outcome == Outcome::kRunning; });
}

void Bench::Discover(const CString& listing) {
    // The listings go on, so a fastboot installed meanwhile is taken up without a word.
    if (listing.IsEmpty() && !m_toldNoFastboot && !fastboot::ProgramCanStart(kListing)) {
        m_toldNoFastboot = true;
        m_view.Note(LoadText(IDS_NO_FASTBOOT).str());
    }
    std::vector<std::string> inFastbootMode;
    std::set<std::string> otherMode;
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(listing)) {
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
        if (device.state != kFastbootMode) {
            const std::string told = device.usbPath + " " + device.state;
            otherMode.insert(told);
            if (!m_toldMode.count(told)) {
                m_view.Note(device.usbPath + ": a Tavik QM listed as \"" + device.state +
                            "\", not in fastboot mode, is left alone; it is recovered once it "
                            "is listed in fastboot mode.");
            }
            continue;
        }
        inFastbootMode.push_back(device.usbPath);
    }
    m_toldMode = std::move(otherMode);
    for (const std::string& path : m_ports.Listing(inFastbootMode, Clock::now())) Start(path);
    const std::vector<std::string> held = m_ports.Held();
    for (Device& device : m_devices) {
        if (!device.shown || device.outcome == Outcome::kRunning) continue;
        device.shown = std::binary_search(held.begin(), held.end(), device.path);
        if (device.shown && m_ports.CameBack(device.path) && device.row.state != kCameBack) {
            device.row.state = kCameBack;
            device.ending += "; came back in fastboot mode on its own and was not flashed again";
            m_view.DeviceLine(device.path,
                              "Back in fastboot mode after its completed run: "
                              "not flashed again.");
        }
    }
}

void Bench::Start(const std::string& path) {
    // Earlier devices in the same port have ended: only the newest is shown.
    for (Device& earlier : m_devices) {
        if (earlier.path == path) earlier.shown = false;
    }
    Device& device = m_devices.emplace_back();
    device.path = path;
    device.run = StartRun(device);
}

std::unique_ptr<DeviceRun> Bench::StartRun(Device& device) {
    const std::string path = device.path;
    auto run = std::make_unique<DeviceRun>();
    std::shared_ptr<fastboot::CommandRunner> console =
        std::make_shared<fastboot::HeldCommandRunner>();
    if (!m_options.log.empty()) {
        std::string error;
        run->transcript = Transcript::Open(m_options.log / TranscriptFileName(path),
                                           "recovery of " + path + " in " + WorkFolder(), error);
        if (!run->transcript) {
            device.ending = "not recovered: " + error + "; nothing was flashed";
            m_view.Note(path + ": " + device.ending + ".");
            End(device, Outcome::kFailed, {path, "", "not recovered: no transcript"});
            return nullptr;
        }
        run->transcript->OnWriteFailure(
            [this, path, transcript = run->transcript.get()](const std::string& reason) {
                m_view.Note(path + ": " + TranscriptCut(*transcript, reason) +
                            "; the run goes on, and its transcript is incomplete.");
            });
        run->logWindow = std::make_shared<TerminalWindow>(run->transcript->LogLines(),
                                                          platform::Terminal::kNone);
        console = std::make_shared<RecordingRunner>(
            console, run->transcript, [path](const CString& strOutput) {
                return WatchedRunner::FindsTheDevice(ListingOf(strOutput, path));
            });
    }
    auto view = std::make_shared<ViewWindow>(
        [this, path](const std::string& line) { m_view.DeviceLine(path, line); });
    run->window = std::shared_ptr<TerminalWindow>(view, &view->window);
    std::shared_ptr<ui::Window> window = run->window;
    if (run->logWindow) window = std::make_shared<ui::TeeWindow>(run->window, run->logWindow);
    run->runner = std::make_shared<WatchedRunner>(
        std::make_shared<DeviceRunner>(console, path),
        [window = run->window] { return window->WaitForEnd({}).step; });
    run->sound = BenchSound::ForDevice(m_sound);
    auto state = std::make_shared<ui::RunState>(
        window, ui::RunServices{m_clock, run->sound, run->runner, m_images});
    if (!recovery::StartRun(state)) {
        device.ending = "not recovered: the run could not be started";
        m_view.Note(path + ": " + device.ending + ".");
        run->Record(device.ending + ".");
        End(device, Outcome::kFailed, {path, "", "not recovered: not started"});
        return nullptr;
    }
    return run;
}

// The run's last words and its row are settled: its port follows the rule, its transcript's
// state goes into the summary, and everything the run held is let go.
void Bench::End(Device& device, Outcome outcome, BenchRow row) {
    device.outcome = outcome;
    device.row = std::move(row);
    m_ports.Ended(device.path, outcome == Outcome::kCompleted, Clock::now());
    if (device.run && device.run->transcript) {
        const std::string reason = device.run->transcript->WriteFailure();
        if (!reason.empty()) {
            device.transcriptCut = TranscriptCut(*device.run->transcript, reason);
            device.ending += "; " + device.transcriptCut + ", so it is incomplete";
        }
    }
    device.run.reset();
}

// Notes a run's end, or gives up on a device that does not come back within --wait.
void Bench::Follow(Device& device) {
    if (!device.run) return;
    DeviceRun& run = *device.run;
    const TerminalWindow::Progress progress = run.window->WaitForEnd({});
    if (progress.over) {
        run.window->FinishLine();
        WatchedRunner::Report report = run.runner->Now();
        if (!report.failedLine.empty()) {
            report.failedLine = SelectedCommand(report.failedLine, device.path);
        }
        BenchRow row{device.path, WithoutFullStop(progress.step),
                     progress.completed ? "completed" : "FAILED"};
        if (!progress.completed && !report.failedStep.empty()) row.step = report.failedStep;
        device.ending = progress.completed          ? "completed"
                        : report.failedStep.empty() ? "failed"
                                                    : "failed at " + report.failedStep;
        const std::string detail = progress.completed ? "" : FailureDetail(report);
        if (!detail.empty()) {
            run.Record(detail.substr(0, detail.size() - 1));
            std::string shown = detail;
            for (std::size_t end = shown.find('\n'); end != std::string::npos;
                 end = shown.find('\n')) {
                m_view.DeviceLine(device.path, shown.substr(0, end));
                device.ending += "\n      " + shown.substr(0, end);
                shown.erase(0, end + 1);
            }
        }
        End(device, progress.completed ? Outcome::kCompleted : Outcome::kFailed, std::move(row));
        return;
    }
    const WatchedRunner::Report report = run.runner->Now();
    if (!m_options.waitSeconds || !report.awaitingDevice) return;
    if (report.waits != run.waitsSeen) {
        run.waitsSeen = report.waits;
        run.deadline = Clock::now() + std::chrono::seconds(*m_options.waitSeconds);
    } else if (Clock::now() >= run.deadline &&
               (report.running != Kind::kPoll ||
                Clock::now() >= run.deadline + std::chrono::seconds(*m_options.waitSeconds))) {
        // A poll under way may still find it: it is waited for, up to another --wait.
        // Given up: its worker runs to its end without fastboot, in silence.
        run.runner->Release();
        run.sound->Mute();
        run.Close();
        device.ending = report.rebooted
                            ? "did not come back in fastboot mode within " +
                                  Seconds(*m_options.waitSeconds) + " of its reboot"
                            : "was not listed again within " + Seconds(*m_options.waitSeconds);
        run.Record("The device " + device.ending + ".");
        m_view.DeviceLine(device.path, "The device " + device.ending + ".");
        End(device, Outcome::kFailed,
            {device.path, WithoutFullStop(progress.step), "not back in fastboot mode"});
    }
}

void Bench::ShowTable() {
    std::vector<BenchRow> rows;
    for (const Device& device : m_devices) {
        if (device.shown) rows.push_back(RowOf(device));
    }
    m_view.Show(rows);
}

void Bench::Summary(const std::string& head) {
    m_view.Settle();
    std::string text = head;
    for (const Device& device : m_devices) text += "\n  " + device.path + ": " + device.ending;
    m_view.Note(text);
}

[[noreturn]] void Bench::Interrupted() {
    // A run that ended meanwhile ended: it is reported as it ended.
    for (Device& device : m_devices) Follow(device);
    std::vector<Device*> running;
    for (Device& device : m_devices) {
        if (!device.run) continue;
        device.run->runner->Brake();
        device.run->Close();
        running.push_back(&device);
    }
    const auto writing = [](Device* device) {
        const Kind kind = device->run->runner->Now().running;
        return kind == Kind::kWrite || kind == Kind::kReboot;
    };
    if (!platform::ConsoleClosing() && std::any_of(running.begin(), running.end(), writing)) {
        m_view.Note(kStopping);
        for (Device* device : running) {
            while (writing(device)) {
                if (platform::InterruptCount() > 1) break;
                device->run->runner->WaitIdle(kPollInterval);
            }
        }
    }
    for (Device* device : running) {
        const WatchedRunner::Report report = device->run->runner->Now();
        const bool cut = report.running == Kind::kWrite || report.running == Kind::kReboot;
        if (!cut && RanToTheEnd(report)) {
            device->ending = "completed";
            device->run->Record("Completed.");
            End(*device, Outcome::kCompleted,
                {device->path, WithoutFullStop(report.writtenStep), "completed"});
            continue;
        }
        device->ending = Ending(report, platform::ConsoleClosing());
        device->run->Record(device->ending);
        device->shown = true;
    }
    ShowTable();
    Summary("Interrupted. Where each device was left:");
    LeaveInterrupted();
}

int Bench::Run() {
    platform::CatchInterrupt();
    auto idleSince = Clock::now();
    for (int round = 0;; ++round) {
        if (platform::InterruptCount() > 0) Interrupted();
        if (!Busy() || round % kBusyPollsPerListing == 0) m_lister.Ask();
        if (const std::optional<CString> listing = m_lister.Take()) Discover(*listing);
        for (Device& device : m_devices) Follow(device);
        ShowTable();
        if (Busy()) {
            idleSince = Clock::now();
        } else if (m_options.waitSeconds &&
                   Clock::now() - idleSince >= std::chrono::seconds(*m_options.waitSeconds)) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // A listing that has not answered is not waited for.
    if (m_lister.InFlight()) platform::EndChildPrograms();
    if (m_devices.empty()) {
        m_view.Note("No Tavik QM in fastboot mode appeared within " +
                    Seconds(*m_options.waitSeconds) + ".");
        return kExitNoDevice;
    }
    const auto count = [this](auto test) {
        return std::count_if(m_devices.begin(), m_devices.end(), test);
    };
    const auto completed =
        count([](const Device& device) { return device.outcome == Outcome::kCompleted; });
    const auto failed = static_cast<long>(m_devices.size()) - completed;
    const auto cut = count([](const Device& device) { return !device.transcriptCut.empty(); });
    std::string head = "Summary: " + std::to_string(completed) + " completed, " +
                       std::to_string(failed) + " failed.";
    if (cut > 0) {
        head += " " + std::to_string(cut) + (cut == 1 ? " transcript is" : " transcripts are") +
                " incomplete.";
    }
    Summary(head);
    return failed > 0 ? kExitFailed : cut > 0 ? kExitLogIncomplete : kExitCompleted;
}

// The images verified once for the whole bench, before any device is taken: each device's run
// gets this verdict.
std::shared_ptr<recovery::SettledImageCheck> VerifyImagesOnce() {
    if (!recovery::HasManifest(".")) {
        return std::make_shared<recovery::SettledImageCheck>(recovery::ImageReport{});
    }
    std::cout << recovery::kCheckingImages << std::endl;
    return std::make_shared<recovery::SettledImageCheck>(recovery::VerifyImages(".", true));
}

}  // namespace

std::string TranscriptFileName(const std::string& usbPath) {
    constexpr std::string_view kPrefix = "usb:";
    std::string name = "usb_";
    std::size_t from = kPrefix.size();
    if (usbPath.compare(0, kPrefix.size(), kPrefix) != 0) {
        name.clear();
        from = 0;
    }
    const char* const kHex = "0123456789ABCDEF";
    for (std::size_t i = from; i < usbPath.size(); ++i) {
        const auto c = static_cast<unsigned char>(usbPath[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return name + ".log";
}

int RecoverAll(const Options& options) {
    if (!LockBenchFolder(std::filesystem::current_path())) {
        std::cerr << "tavik-recovery-cli: another service bench (--all) is running in this "
                     "folder, and two would both take every device; nothing was flashed\n";
        return kExitUsage;
    }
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
    const auto images = VerifyImagesOnce();
    Bench bench(options, images);
    const int status = bench.Run();
    return status == kExitFailed && images->Failed() ? kExitImagesNotVerified : status;
}

}  // namespace cli
