// Reading scenario.txt: one directive per line, '#' starts a comment.
// A line that is not understood is an error, so a mistyped scenario never passes silently.
#include "simulator/scenario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace simulator {
namespace {

// Text becomes a scenario line by line: each line is split into words, a `device` line opens a
// section, and any other directive is applied to the newest device or to the scenario as a whole.
// The parser keeps the line numbers of earlier directives, so that an error can point back at the
// line it conflicts with. Order matters, because directives act on the device that is last at that
// moment. The first error ends the reading.
std::vector<std::string> Words(const std::string& strLine) {
    // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a word cuts it
    // too: "fail boot#1" gives "fail" and "boot". The carriage return of a CR LF file counts as
    // white space and drops out.
    std::istringstream in(strLine.substr(0, strLine.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The whole word must be a number of zero or more: "12s" stops ahead of the end and fails, as do
// "-1" and a value too large for the type. Infinity passes, so callers that read seconds test for
// it themselves.
template <typename Number>
bool ParseNumber(const std::string& strText, Number& value) {
    const char* end = strText.data() + strText.size();
    const auto [ptr, ec] = std::from_chars(strText.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

// A USB path as the client prints it: "usb:" and the port chain, nothing a folder name
// could not hold.
bool IsUsbPath(const std::string& strPath) {
    constexpr std::string_view kPrefix = "usb:";
    if (strPath.size() <= kPrefix.size() || strPath.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    // The cast is needed because isalnum is undefined for a negative char. Slashes and further
    // colons are refused, since the path also names the device's state folder and lock file.
    return std::all_of(strPath.begin() + kPrefix.size(), strPath.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

// Applies one directive to the scenario or to the device whose section it stands in;
// returns what is wrong with it, or an empty text.
std::string Apply(const std::vector<std::string>& words, Scenario& scenario,
                  DeviceScenario& device) {
    // Needs at least one word; ParseScenario skips blank lines before they get here.
    const std::string& name = words[0];
    const std::size_t nArgs = words.size() - 1;

    if (name == "style") {
        if (nArgs == 1 && words[1] == "new") {
            scenario.style = ClientStyle::kNew;
        } else if (nArgs == 1 && words[1] == "old") {
            scenario.style = ClientStyle::kOld;
        } else {
            return "expected \"style old|new\"";
        }
        return {};
    }
    if (name == "devices") {
        if (scenario.bDeviceSections) return "\"devices\" is for a scenario without devices";
        // The last `devices` line wins whole.
        scenario.listing = Listing::kBoard;
        // Undoes an earlier line: after "devices other" and then "devices two", the serial is the
        // default again.
        device.strSerial = DeviceScenario().strSerial;
        if (nArgs == 1 && words[1] == "none") {
            scenario.listing = Listing::kNone;
        } else if (nArgs == 1 && words[1] == "two") {
            scenario.listing = Listing::kTwo;
        } else if (nArgs == 1 && (words[1] == "other" || words[1] == "lower")) {
            device.strSerial = words[1] == "other" ? "R58QN0001" : "smdkexynos-";
        } else {
            return "expected \"devices none|other|two|lower\"";
        }
        return {};
    }
    if (name == "no-permissions") {
        if (nArgs != 0) return "expected \"no-permissions\" alone";
        device.bNoPermissions = true;
        return {};
    }
    if (name == "state" || name == "reboot-state") {
        if (nArgs != 1) return "expected \"" + name + " <word>\"";
        (name == "state" ? device.strState : device.strRebootState) = words[1];
        return {};
    }
    if (name == "stay-away") {
        if (nArgs != 0) return "expected \"stay-away\" alone";
        device.bStaysAway = true;
        return {};
    }
    if (name == "unplug") {
        double seconds = 0;
        if (nArgs != 1 || !ParseNumber(words[1], seconds) || !std::isfinite(seconds)) {
            return "expected \"unplug <seconds>\"";
        }
        device.unplugSeconds = seconds;
        return {};
    }
    if (name == "replug") {
        double seconds = 0;
        // Stays -1 when no count is given. ParseNumber refuses negatives, so a scenario cannot
        // write -1 itself and the two cases remain distinct.
        int times = -1;
        if (nArgs < 1 || nArgs > 2 || !ParseNumber(words[1], seconds) || !std::isfinite(seconds) ||
            (nArgs == 2 && !ParseNumber(words[2], times))) {
            return "expected \"replug <seconds> [<times>]\"";
        }
        device.replugSeconds = seconds;
        device.nReplugs = times;
        return {};
    }
    if (name == "absent" || name == "reboot-absent") {
        int n = 0;
        if (nArgs != 1 || !ParseNumber(words[1], n)) return "expected \"" + name + " <count>\"";
        (name == "absent" ? device.nAbsentListings : device.nRebootAbsentListings) = n;
        return {};
    }
    if (name == "fail" || name == "nul") {
        if (nArgs != 1) return "expected \"" + name + " <target>\"";
        (name == "fail" ? device.refused : device.nulTargets).insert(words[1]);
        return {};
    }
    if (name == "hang") {
        double seconds = 0;
        // "inf" and "nan" parse as numbers, but no hold ends after them.
        if (nArgs != 2 || !ParseNumber(words[2], seconds) || !std::isfinite(seconds)) {
            return "expected \"hang <target> <seconds>\"";
        }
        // A later line for the same target replaces the earlier seconds.
        device.hangSeconds[words[1]] = seconds;
        return {};
    }
    if (name == "large") {
        std::size_t bytes = 0;
        if (nArgs != 2 || !ParseNumber(words[2], bytes)) {
            return "expected \"large <partition> <bytes>\"";
        }
        device.extraBytes[words[1]] = bytes;
        return {};
    }
    return "unknown directive \"" + name + "\"";
}

// Reads the lines in order: the first `device` line replaces the default device, and a
// device directive ahead of it would belong to no device.
class Parser {
  public:
    // Empty when the line was understood.
    std::string Line(int nLine, const std::vector<std::string>& words) {
        Scenario& scenario = m_result.scenario;
        if (words[0] == "device") return Device(nLine, words);
        const bool bGlobal = words[0] == "style";
        // Only the first such line is kept, for the message in Device. `style` is exempt because
        // it belongs to the whole scenario and may stand ahead of the devices.
        if (!scenario.bDeviceSections && !bGlobal && m_nLooseLine == 0) {
            m_nLooseLine = nLine;
            m_strLooseName = words[0];
        }
        // The last device is the default one until a `device` line comes, then the one whose
        // section is open.
        return Apply(words, scenario, scenario.devices.back());
    }

    ScenarioParse& Result() { return m_result; }

  private:
    std::string Device(int nLine, const std::vector<std::string>& words) {
        const std::size_t nArgs = words.size() - 1;
        if (nArgs < 1 || nArgs > 2 || !IsUsbPath(words[1])) {
            return "expected \"device usb:<path> [<serial>]\"";
        }
        if (m_nLooseLine != 0) {
            return "\"" + m_strLooseName + "\" on line " + std::to_string(m_nLooseLine) +
                   " stands before the first device";
        }
        // On a duplicate, emplace leaves the old entry alone, so it->second is still the line of
        // the first use.
        const auto [it, bNew] = m_pathLines.emplace(words[1], nLine);
        if (!bNew) {
            return words[1] + " is already a device, on line " + std::to_string(it->second);
        }
        Scenario& scenario = m_result.scenario;
        // Only the first section drops the default device; later ones add to the list and keep the
        // file's order.
        if (!scenario.bDeviceSections) scenario.devices.clear();
        scenario.bDeviceSections = true;
        DeviceScenario& device = scenario.devices.emplace_back();
        device.strUsbPath = words[1];
        if (nArgs == 2) device.strSerial = words[2];
        return {};
    }

    ScenarioParse m_result;
    int m_nLooseLine = 0;
    std::string m_strLooseName;
    std::map<std::string, int> m_pathLines;
};

}  // namespace

// On an error the scenario still holds what the earlier lines set, so a caller must check strError
// before it answers from the scenario.
ScenarioParse ParseScenario(const std::string& strText) {
    Parser parser;
    std::istringstream in(strText);
    int nLine = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the numbers match the file as an
        // editor shows it.
        ++nLine;
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (std::string error = parser.Line(nLine, words); !error.empty()) {
            parser.Result().strError = "line " + std::to_string(nLine) + ": " + error;
            break;
        }
    }
    return std::move(parser.Result());
}

}  // namespace simulator
