// Reading scenario.txt: one directive per line, '#' starts a comment.
// A line that is not understood is an error, so a mistyped scenario never passes silently.
#include "simulator/scenario.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace simulator {
namespace {

std::vector<std::string> Words(const std::string& strLine) {
    std::istringstream in(strLine.substr(0, strLine.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

template <typename Number>
bool ParseNumber(const std::string& strText, Number& value) {
    const char* end = strText.data() + strText.size();
    const auto [ptr, ec] = std::from_chars(strText.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0;
}

// Applies one directive; returns what is wrong with it, or an empty text.
std::string Apply(const std::vector<std::string>& words, Scenario& scenario) {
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
        static const std::map<std::string, Listing> kListings = {{"none", Listing::kNone},
                                                                 {"other", Listing::kOther},
                                                                 {"two", Listing::kTwo},
                                                                 {"lower", Listing::kLower}};
        const auto it = nArgs == 1 ? kListings.find(words[1]) : kListings.end();
        if (it == kListings.end()) return "expected \"devices none|other|two|lower\"";
        scenario.listing = it->second;
        return {};
    }
    if (name == "absent" || name == "reboot-absent") {
        int n = 0;
        if (nArgs != 1 || !ParseNumber(words[1], n)) return "expected \"" + name + " <count>\"";
        (name == "absent" ? scenario.nAbsentListings : scenario.nRebootAbsentListings) = n;
        return {};
    }
    if (name == "fail" || name == "nul") {
        if (nArgs != 1) return "expected \"" + name + " <target>\"";
        (name == "fail" ? scenario.refused : scenario.nulTargets).insert(words[1]);
        return {};
    }
    if (name == "hang") {
        double seconds = 0;
        // "inf" and "nan" parse as numbers, but no hold ends after them.
        if (nArgs != 2 || !ParseNumber(words[2], seconds) || !std::isfinite(seconds)) {
            return "expected \"hang <target> <seconds>\"";
        }
        scenario.hangSeconds[words[1]] = seconds;
        return {};
    }
    if (name == "large") {
        std::size_t bytes = 0;
        if (nArgs != 2 || !ParseNumber(words[2], bytes)) {
            return "expected \"large <partition> <bytes>\"";
        }
        scenario.extraBytes[words[1]] = bytes;
        return {};
    }
    return "unknown directive \"" + name + "\"";
}

}  // namespace

ScenarioParse ParseScenario(const std::string& strText) {
    ScenarioParse result;
    std::istringstream in(strText);
    int nLine = 0;
    for (std::string line; std::getline(in, line);) {
        ++nLine;
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (std::string error = Apply(words, result.scenario); !error.empty()) {
            result.strError = "line " + std::to_string(nLine) + ": " + error;
            return result;
        }
    }
    return result;
}

}  // namespace simulator
