// The POSIX console's ending signals for a program that waits in an event loop, as the Linux
// dialog does, rather than polling as the runner does.
#pragma once

namespace platform {

// From now on a SIGHUP, a SIGTERM or a terminal's SIGINT marks the console closing
// (ConsoleClosing), ClosingCause naming strProgram ("the dialog") as the one told to end, and
// makes the returned descriptor readable, as a Unix signal may be handed to an event loop. -1,
// the signals left as they were, when no pipe can be had.
int CatchEnding(const char* strProgram);

}  // namespace platform
