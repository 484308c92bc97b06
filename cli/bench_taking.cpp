// Taking the devices a listing shows.
#include "cli/bench_taking.h"

#include <iterator>

#include "cli/bench_follow.h"
#include "cli/bench_session.h"
#include "cli/reports.h"
#include "fastboot/command_runner.h"
#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "recovery/recovery_sequence.h"
#include "ui/string_table.h"

namespace cli {
namespace {

const char* const kFastbootMode = "fastboot";

// Why a device is not flashed: what is said when it appears, and what the summary says, with
// what to do.
struct Reason {
    const char* said;
    const char* ending;
};
const Reason kNoUsbPath = {
    "A Tavik QM is listed without a USB path, so --all cannot select it: this fastboot lists "
    "no USB paths. Recover it on its own, without --all.",
    "a Tavik QM listed without a USB path, so not flashed; recover it on its own, without --all"};
const Reason kNoPermission = {
    "A device is listed as \"no permissions\": this user may not open it, so it is left "
    "alone. tavik-recovery-cli --install-udev-rule lets the user at the seat open it.",
    "listed as \"no permissions\": this user may not open it, so not flashed; run "
    "tavik-recovery-cli --install-udev-rule, plug it in again and recover it"};
// Said on its port's line.
const Reason kBack = {
    "A device is in fastboot mode again within 10 seconds of the completed run: not flashed. "
    "Unplug it and plug it in again 10 seconds later to have it recovered.",
    "in fastboot mode again within 10 seconds of the completed run, so not flashed: the "
    "completed device back (its system did not start), or another one plugged in too soon; "
    "unplug it and plug it in again 10 seconds later to have it recovered"};
const char* const kCameBack = "completed; back in fastboot mode, not flashed again";

void Start(BenchSession& session, const std::string& path) {
    session.board.Taken(path);
    BenchDevice& device = session.devices.emplace_back();
    device.path = path;
    StartRun(session, device);
}

// A device left alone is one entry of the summary for as long as it stays listed at its port.
void Present(BenchSession& session, const std::map<std::string, LeftAlone>& alone) {
    auto& present = session.present;
    for (auto it = present.begin(); it != present.end();) {
        it = alone.count(it->first) ? std::next(it) : present.erase(it);
    }
    for (const auto& [path, why] : alone) {
        auto it = present.find(path);
        if (it != present.end() && it->second->ending == why.ending) continue;
        const std::string state = why.note.empty() ? kCameBack : "not flashed";
        if (it == present.end()) {
            BenchDevice& device = session.devices.emplace_back();
            device.path = path;
            device.outcome = Outcome::kNotFlashed;
            it = present.emplace(path, std::prev(session.devices.end())).first;
            session.board.NotFlashed(path, state);
        } else {
            session.board.Update(path, "", state);
        }
        it->second->ending = why.ending;
        if (!why.note.empty()) {
            session.view.Note(why.note);
            continue;
        }
        session.view.DeviceLine(path, kBack.said);
    }
}

}  // namespace

SortedListing SortListing(const CString& text, const BenchPorts& ports) {
    SortedListing sorted;
    for (const fastboot::ListedDevice& device : fastboot::ParseDeviceListing(text)) {
        const std::string& path = device.usbPath;
        // Between two of its commands a run's own device may be listed otherwise: a rebooted
        // device while udev applies the rules, say.
        if (!path.empty() && ports.InUse(path)) continue;
        if (!device.accessible) {
            sorted.alone[path] = {(path.empty() ? "" : path + ": ") + kNoPermission.said,
                                  kNoPermission.ending};
            continue;
        }
        if (!(fastboot::CleanDeviceList(device.serial.c_str()) ==
              CString(recovery::kExpectedDevice))) {
            continue;
        }
        if (path.empty()) {
            sorted.alone[path] = {kNoUsbPath.said, kNoUsbPath.ending};
        } else if (device.state != kFastbootMode) {
            sorted.alone[path] = {
                path + ": a Tavik QM listed as \"" + device.state +
                    "\", not in fastboot mode, is left alone; it is recovered once it is listed "
                    "in fastboot mode.",
                "listed as \"" + device.state +
                    "\", not in fastboot mode, so not flashed; put it into fastboot mode and "
                    "recover it"};
        } else {
            sorted.inFastbootMode.push_back(path);
        }
    }
    return sorted;
}

void TakeListed(BenchSession& session, const BenchListing::Listing& listing) {
    // What the runs did before this listing answered comes first. A final reboot begun by then
    // puts the port under the rule of a completed run: the listing may show the device still
    // there, or already gone, either of which that rule reads right. A wait over by then is
    // given up, so a device listed in it is taken for another one.
    for (BenchDevice& device : session.devices) {
        if (!device.run) continue;
        if (!device.portEnded) {
            const WatchedRunner::Report report = device.run->runner->Now();
            if (FinalRebootBegun(report) && report.begunAt < listing.taken) {
                session.ports.Ended(device.path, BenchPorts::Ending::kCompleted, report.begunAt);
                device.portEnded = true;
            }
        }
        if (device.run->port->GiveUpIfOver(listing.taken)) GiveUp(session, device);
    }
    // The listings go on, so a fastboot installed meanwhile is taken up without a word.
    if (listing.text.IsEmpty() && !session.toldNoFastboot &&
        !fastboot::ProgramCanStart(fastboot::kFastboot)) {
        session.toldNoFastboot = true;
        session.view.Note(LoadText(IDS_NO_FASTBOOT).str());
    }
    SortedListing sorted = SortListing(listing.text, session.ports);
    const BenchPorts::Seen seen = session.ports.Listing(sorted.inFastbootMode, listing.taken);
    for (const std::string& path : seen.back) sorted.alone[path] = {"", kBack.ending};
    for (const std::string& path : seen.taken) {
        // A device left alone there is recovered after all.
        if (const auto it = session.present.find(path); it != session.present.end()) {
            session.devices.erase(it->second);
            session.present.erase(it);
            session.board.Forget(path);
        }
        Start(session, path);
    }
    Present(session, sorted.alone);
}

}  // namespace cli
