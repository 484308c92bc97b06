// Filtering the event record.
#include "tests/support/event_log.h"

namespace testing_support {

std::vector<std::string> EventLog::With(const std::string& prefix) const {
    std::vector<std::string> picked;
    // Events() returns a copy, so filtering holds no lock. Prefix "run:" turns "run:x" into "x".
    for (const std::string& event : Events()) {
        if (event.rfind(prefix, 0) == 0) picked.push_back(event.substr(prefix.size()));
    }
    return picked;
}

}  // namespace testing_support
