// The Linux dialog program's end when the session ends it: a logout's SIGHUP, a shutdown's
// SIGTERM. As the runner ends then, it first says where the run left the device.
#pragma once

#include <QObject>

#include "app/run_transcripts.h"

namespace app {

// From now on a SIGHUP or a SIGTERM ends the program once ending has said where the run under
// way left the device, in the transcript, the log box and on stderr. fastboot, in a process
// group of its own, finishes the command it was given. owner's thread watches for the signals.
void EndWithTheSession(QObject& owner, RunEnding ending);

}  // namespace app
