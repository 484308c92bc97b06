// Holding a stalled call's output open for as long as the scenario says, however long that
// is: the sleep goes in steps that the clock's integer ticks can always hold.
#pragma once

#include <chrono>

namespace simulator {

// The next sleep while secondsLeft remain: at most the longest step, none when nothing is left.
std::chrono::nanoseconds NextSleep(double secondsLeft);

// Sleeps until seconds have passed on the steady clock; returns the seconds it held.
double Hold(double seconds);

}  // namespace simulator
