// The service bench: finding the devices, one run per device, the view and the summary.
#include "cli/bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/bench_listing.h"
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
#include "platform/keep_awake.h"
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
using PortEnding = BenchPorts::Ending;

constexpr std::chrono::milliseconds kPollInterval{100};
// While devices are being recovered and none waits, a new one is looked for less often: every
// listing starts fastboot, which scans the bus beside the runs' own writes.
constexpr int kBusyPollsPerListing = 5;
const char* const kFastboot = "fastboot\\fastboot";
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
const char* const kBackLine =
    "A device is in fastboot mode again within 10 seconds of the completed run: not flashed. "
    "Unplug it and plug it in again 10 seconds later to have it recovered.";

// What the summary says of a device that was not flashed, with what to do.
const char* const kBackEnding =
    "in fastboot mode again within 10 seconds of the completed run, so not flashed: the "
    "completed device back (its system did not start), or another one plugged in too soon; "
    "unplug it and plug it in again 10 seconds later to have it recovered";
const char* const kNoPermissionEnding =
    "listed as \"no permissions\": this user may not open it, so not flashed; run "
    "tavik-recovery-cli --install-udev-rule, plug it in again and recover it";
const char* const kNoUsbPathEnding =
    "a Tavik QM listed without a USB path, so not flashed; recover it on its own, without --all";

enum class Outcome { kRunning, kCompleted, kFailed, kNotBack, kNotFlashed, kStopped };

// The summary's groups, in the order it gives them.
struct Group {
    Outcome outcome;
    const char* title;
    const char* counted;  // in the summary's first line
    bool alwaysCounted;
};
constexpr Group kGroups[] = {
    {Outcome::kCompleted, "Completed", "completed", true},
    {Outcome::kFailed, "Failed", "failed", true},
    {Outcome::kNotBack, "Did not come back", "did not come back", false},
    {Outcome::kNotFlashed, "Not flashed", "not flashed", false},
    {Outcome::kStopped, "Stopped by Ctrl-C", "stopped by Ctrl-C", false},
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
    std::shared_ptr<BenchListing::Port> port;  // its commands, and its waits in the listing
    std::shared_ptr<WatchedRunner> runner;
    std::shared_ptr<BenchSound::DeviceSound> sound;

    void Close() {
        window->Close();
        if (logWindow) logWindow->Close();
    }
    void Record(const std::string& text) const {
        if (transcript) transcript->Note(text);
    }
};

// Every device the bench met, in the order it met them: what the table and the summary say.
struct Device {
    std::string path;                // empty for a device listed without one
    std::unique_ptr<DeviceRun> run;  // null once ended, and for a device not flashed
    Outcome outcome = Outcome::kRunning;
    std::string ending;               // what the summary says of it; empty for a completion
    std::vector<std::string> detail;  // lines below that: fastboot's last words for a step
    std::string transcriptCut;        // why its transcript is incomplete; empty when whole
    BenchRow row;                     // its row once ended
    bool shown = true;                // its port is in use or held
    bool portEnded = false;           // its port follows the rule of its run's end
};

// Why a device listed at a port is left alone: what is said when it appears, and in the summary.
struct LeftAlone {
    std::string note;  // empty for a device back after a completed run: its port's line says it
    std::string ending;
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
                                                             : platform::MakeSilentSound())),
          m_listing(std::make_shared<fastboot::HeldCommandRunner>(), BenchListing::SystemTiming()) {
    }

    int Run();

  private:
    void Discover(const BenchListing::Listing& listing);
    void Present(const std::map<std::string, LeftAlone>& alone);
    void Start(const std::string& path);
    std::unique_ptr<DeviceRun> StartRun(Device& device);
    void Follow(Device& device);
    void GiveUp(Device& device);
    void End(Device& device, Outcome outcome, BenchRow row);
    [[noreturn]] void Interrupted();
    std::string Summary(const std::string& head);
    void ShowTable();
    bool Busy() const;
    long Count(Outcome outcome) const;

    const Options& m_options;
    const std::shared_ptr<ui::ImageCheck> m_images;
    BenchView m_view;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<BenchSound> m_sound;
    BenchListing m_listing;
    BenchPorts m_ports;
    std::list<Device> m_devices;
    // The devices left alone that are listed still, by port, as the summary has them.
    std::map<std::string, std::list<Device>::iterator> m_present;
    bool m_toldNoFastboot = false;
};

bool Bench::Busy() const { return Count(Outcome::kRunning) > 0; }

long Bench::Count(Outcome outcome) const {
    return std::count_if(m_devices.begin(), m_devices.end(),
                         [outcome](const Device& device) { return device.outcome == outcome; });
}

void Bench::Discover(const BenchListing::Listing& listing) {
    // What the runs did before this listing answered comes first. A final reboot begun by then
    // puts the port under the rule of a completed run: the listing may show the device still
    // there, or already gone, either of which that rule reads right. A wait over by then is
    // given up, so a device listed in it is taken for another one.
    for (Device& device : m_devices) {
        if (!device.run) continue;
        if (!device.portEnded) {
            const WatchedRunner::Report report = device.run->runner->Now();
            if (FinalRebootBegun(report) && report.begunAt < listing.taken) {
                m_ports.Ended(device.path, PortEnding::kCompleted, report.begunAt);
                device.portEnded = true;
            }
        }
        if (device.run->port->GiveUpIfOver(listing.taken)) GiveUp(device);
    }
    // The listings go on, so a fastboot installed meanwhile is taken up without a word.
    if (listing.text.IsEmpty() && !m_toldNoFastboot && !fastboot::ProgramCanStart(kFastboot)) {
        m_toldNoFastboot = true;
        m_view.Note(LoadText(IDS_NO_FASTBOOT).str());
    }
    std::vector<std::string> inFastbootMode;
    std::map<std::string, LeftAlone> alone;
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(listing.text)) {
        const std::string& path = device.usbPath;
        // Between two of its commands a run's own device may be listed otherwise: a rebooted
        // device while udev applies the rules, say.
        if (!path.empty() && m_ports.InUse(path)) continue;
        if (!device.accessible) {
            alone[path] = {(path.empty() ? "" : path + ": ") + kNoPermission, kNoPermissionEnding};
            continue;
        }
        if (!(fastboot::CleanDeviceList(device.serial.c_str()) ==
              CString(recovery::kExpectedDevice))) {
            continue;
        }
        if (path.empty()) {
            alone[path] = {kNoUsbPath, kNoUsbPathEnding};
        } else if (device.state != kFastbootMode) {
            alone[path] = {path + ": a Tavik QM listed as \"" + device.state +
                               "\", not in fastboot mode, is left alone; it is recovered once it "
                               "is listed in fastboot mode.",
                           "listed as \"" + device.state +
                               "\", not in fastboot mode, so not flashed; put it into fastboot "
                               "mode and recover it"};
        } else {
            inFastbootMode.push_back(path);
        }
    }
    const BenchPorts::Seen seen = m_ports.Listing(inFastbootMode, listing.taken);
    for (const std::string& path : seen.back) alone[path] = {"", kBackEnding};
    for (const std::string& path : seen.taken) {
        // A device left alone there is recovered after all.
        if (const auto it = m_present.find(path); it != m_present.end()) {
            m_devices.erase(it->second);
            m_present.erase(it);
        }
        Start(path);
    }
    Present(alone);
    const std::vector<std::string> held = m_ports.Held();
    for (Device& device : m_devices) {
        if (!device.shown || device.outcome == Outcome::kRunning) continue;
        device.shown = std::binary_search(held.begin(), held.end(), device.path);
    }
}

// A device left alone is one entry of the summary for as long as it stays listed at its port.
void Bench::Present(const std::map<std::string, LeftAlone>& alone) {
    for (auto it = m_present.begin(); it != m_present.end();) {
        it = alone.count(it->first) ? std::next(it) : m_present.erase(it);
    }
    for (const auto& [path, why] : alone) {
        auto it = m_present.find(path);
        if (it != m_present.end() && it->second->ending == why.ending) continue;
        if (it == m_present.end()) {
            Device& device = m_devices.emplace_back();
            device.path = path;
            device.outcome = Outcome::kNotFlashed;
            device.shown = false;
            it = m_present.emplace(path, std::prev(m_devices.end())).first;
        }
        it->second->ending = why.ending;
        if (!why.note.empty()) {
            m_view.Note(why.note);
            continue;
        }
        m_view.DeviceLine(path, kBackLine);
        for (Device& device : m_devices) {
            if (device.path == path && device.shown && device.outcome == Outcome::kCompleted) {
                device.row.state = kCameBack;
            }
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
    }
    std::optional<Clock::duration> waitLimit;
    if (m_options.waitSeconds) waitLimit = std::chrono::seconds(*m_options.waitSeconds);
    run->port = m_listing.PortOf(std::make_shared<fastboot::HeldCommandRunner>(), path, waitLimit);
    std::shared_ptr<fastboot::CommandRunner> console = run->port;
    if (run->transcript) {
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
        [window = run->window] { return window->WaitForEnd({}).step; },
        [path](const std::string& line) {
            return fastboot::LineAsRun(SelectedCommand(line, path));
        });
    run->sound = BenchSound::ForDevice(m_sound);
    auto state = std::make_shared<ui::RunState>(
        window, ui::RunServices{m_clock, run->sound, run->runner, m_images,
                                platform::MakeSystemWakefulness()});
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
    if (!device.portEnded) {
        // A completed run's last command is its final reboot.
        const Clock::time_point at = device.run ? device.run->runner->Now().begunAt : Clock::now();
        m_ports.Ended(device.path,
                      outcome == Outcome::kCompleted ? PortEnding::kCompleted
                      : outcome == Outcome::kNotBack ? PortEnding::kGivenUp
                                                     : PortEnding::kFailed,
                      at);
        device.portEnded = true;
    }
    if (device.run && device.run->transcript) {
        const std::string reason = device.run->transcript->WriteFailure();
        if (!reason.empty()) device.transcriptCut = TranscriptCut(*device.run->transcript, reason);
    }
    device.run.reset();
}

// Notes a run's end, or gives up on a device that did not come back within --wait.
void Bench::Follow(Device& device) {
    if (!device.run) return;
    DeviceRun& run = *device.run;
    const TerminalWindow::Progress progress = run.window->WaitForEnd({});
    if (!progress.over) {
        if (run.port->GiveUpIfOver(m_listing.Now())) GiveUp(device);
        return;
    }
    run.window->FinishLine();
    const WatchedRunner::Report report = run.runner->Now();
    BenchRow row{device.path, WithoutFullStop(progress.step),
                 progress.completed ? "completed" : "FAILED"};
    if (!progress.completed && !report.failedStep.empty()) row.step = report.failedStep;
    device.ending = progress.completed          ? ""
                    : report.failedStep.empty() ? "failed"
                                                : "failed at " + report.failedStep;
    const std::string detail = progress.completed ? "" : FailureDetail(report);
    if (!detail.empty()) {
        run.Record(detail.substr(0, detail.size() - 1));
        std::istringstream lines(detail);
        for (std::string line; std::getline(lines, line);) {
            m_view.DeviceLine(device.path, line);
            device.detail.push_back(line);
        }
    }
    End(device, progress.completed ? Outcome::kCompleted : Outcome::kFailed, std::move(row));
}

// Given up: its worker runs to its end without fastboot, in silence, and its port takes the
// next device listed there for another one.
void Bench::GiveUp(Device& device) {
    DeviceRun& run = *device.run;
    const WatchedRunner::Report report = run.runner->Now();
    run.runner->Release();
    // Released first, so that the poll it ends answers as a released run's.
    run.port->Close();
    run.sound->Mute();
    run.Close();
    const std::string within = Seconds(*m_options.waitSeconds);
    std::string said;
    if (report.rebooted) {
        device.ending = "did not come back in fastboot mode within " + within +
                        " of its reboot; put it into fastboot mode again to have it recovered "
                        "from step 1";
        said = "The device did not come back in fastboot mode within " + within +
               " of its reboot. Put it into fastboot mode again to have it recovered from step 1.";
    } else {
        device.ending =
            "was not listed again within " + within + "; plug it in again to have it recovered";
        said = "The device was not listed again within " + within +
               ". Plug it in again to have it recovered.";
    }
    run.Record(said);
    m_view.DeviceLine(device.path, said);
    End(device, Outcome::kNotBack,
        {device.path, WithoutFullStop(run.window->WaitForEnd({}).step),
         "not back in fastboot mode"});
}

void Bench::ShowTable() {
    std::vector<BenchRow> rows;
    for (const Device& device : m_devices) {
        if (device.shown) rows.push_back(RowOf(device));
    }
    m_view.Show(rows);
}

// Every device by how it ended, each group with its count; notes on lines of their own.
std::string Bench::Summary(const std::string& head) {
    m_view.Settle();
    std::string text = head;
    for (const Group& group : kGroups) {
        const long count = Count(group.outcome);
        if (count == 0) continue;
        text += "\n" + std::string(group.title) + " (" + std::to_string(count) + "):";
        for (const Device& device : m_devices) {
            if (device.outcome != group.outcome) continue;
            text += "\n  " + (device.path.empty() ? std::string("(no USB path)") : device.path);
            if (!device.ending.empty()) text += ": " + device.ending;
            for (const std::string& line : device.detail) text += "\n      " + line;
            if (!device.transcriptCut.empty()) {
                text += "\n      " + device.transcriptCut + ", so it is incomplete";
            }
        }
    }
    m_view.Note(text);
    return text;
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
        AlsoOnStandardError(kStopping);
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
            device->run->Record("Completed.");
            End(*device, Outcome::kCompleted,
                {device->path, WithoutFullStop(report.writtenStep), "completed"});
            continue;
        }
        device->outcome = Outcome::kStopped;
        device->ending = Ending(report, platform::ConsoleClosing());
        device->run->Record(device->ending);
        device->shown = true;
    }
    ShowTable();
    AlsoOnStandardError(Summary("Interrupted. Where each device was left:"));
    LeaveInterrupted();
}

int Bench::Run() {
    platform::CatchInterrupt();
    auto idleSince = Clock::now();
    for (int round = 0;; ++round) {
        if (platform::InterruptCount() > 0) Interrupted();
        if (!Busy() || round % kBusyPollsPerListing == 0) m_listing.Ask();
        for (const BenchListing::Listing& listing : m_listing.Take()) Discover(listing);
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
    if (m_listing.InFlight()) platform::EndChildPrograms();
    if (m_devices.empty()) {
        m_view.Note("No Tavik QM in fastboot mode appeared within " +
                    Seconds(*m_options.waitSeconds) + ".");
        return kExitNoDevice;
    }
    const long failed = Count(Outcome::kFailed) + Count(Outcome::kNotBack);
    const long cut = std::count_if(m_devices.begin(), m_devices.end(), [](const Device& device) {
        return !device.transcriptCut.empty();
    });
    std::string head = "Summary:";
    for (const Group& group : kGroups) {
        const long count = Count(group.outcome);
        if (count == 0 && !group.alwaysCounted) continue;
        head += (head.back() == ':' ? " " : ", ") + std::to_string(count) + " " + group.counted;
    }
    head += ".";
    if (cut > 0) {
        head += " " + std::to_string(cut) + (cut == 1 ? " transcript is" : " transcripts are") +
                " incomplete.";
    }
    Summary(head);
    return failed > 0                        ? kExitFailed
           : Count(Outcome::kNotFlashed) > 0 ? kExitNotFlashed
           : cut > 0                         ? kExitLogIncomplete
                                             : kExitCompleted;
}

// The images verified once for the whole bench, before any device is taken: each device's run
// gets this verdict.
std::shared_ptr<recovery::SettledImageCheck> VerifyImagesOnce() {
    // Without a manifest nothing is verified, but every image must still be there.
    if (!recovery::HasManifest(".")) {
        return std::make_shared<recovery::SettledImageCheck>(recovery::VerifyImages("."));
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
