// What a first Ctrl-C lets end.
#include "cli/interrupt_policy.h"

#include <algorithm>
#include <chrono>

#include "platform/console.h"

namespace cli {
namespace {

// How often a second Ctrl-C is looked for while a write ends.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

bool Writing(const WatchedRunner::Report& report) {
    return report.running == WatchedRunner::Kind::kWrite ||
           report.running == WatchedRunner::Kind::kReboot;
}

bool BrakeAll(const std::vector<std::shared_ptr<WatchedRunner>>& runners) {
    bool writing = false;
    for (const auto& runner : runners) writing = Writing(runner->Brake()) || writing;
    // A closing console leaves no time to wait.
    return writing && !platform::ConsoleClosing();
}

void AwaitWrites(const std::vector<std::shared_ptr<WatchedRunner>>& runners) {
    for (const auto& runner : runners) {
        while (Writing(runner->Now()) && platform::InterruptCount() < 2) {
            runner->WaitIdle(kPollInterval);
        }
    }
}

}  // namespace cli
