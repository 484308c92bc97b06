// A hold measured against the steady clock, so an early wake-up sleeps again.
#include "simulator/hold.h"

#include <algorithm>
#include <thread>

namespace simulator {
namespace {

// A hold sleeps in steps of at most an hour, and the time left is measured afresh after each step.
constexpr double kLongestStepSeconds = 3600;

}  // namespace

std::chrono::nanoseconds NextSleep(double secondsLeft) {
    // Negated so that NaN, like zero or less, ends the hold.
    if (!(secondsLeft > 0)) return std::chrono::nanoseconds(0);
    const std::chrono::duration<double> step(std::min(secondsLeft, kLongestStepSeconds));
    // Rounded up: a remainder under one nanosecond still gives one more sleep, not an early end.
    return std::chrono::ceil<std::chrono::nanoseconds>(step);
}

double Hold(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto held = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto step = NextSleep(seconds); step.count() > 0; step = NextSleep(seconds - held())) {
        std::this_thread::sleep_for(step);
    }
    return held();
}

}  // namespace simulator
