// The session's ending signals, read through a QSocketNotifier on the pipe their handler
// writes to, as Qt has Unix signals handed to its event loop.
#include "app/session_end_qt.h"

#include <QSocketNotifier>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "cli/leave.h"
#include "platform/console_posix.h"

namespace app {

void EndWithTheSession(QObject& owner, RunEnding ending) {
    const int handle = platform::CatchEnding("the dialog");
    if (handle < 0) return;
    auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner,
                     [notifier, ending = std::move(ending)] {
                         notifier->setEnabled(false);
                         // Off the GUI thread, which shows the log box's text that it waits for.
                         std::thread([ending] {
                             const std::string said = ending();
                             if (said.empty()) cli::Leave(0);  // no run to tell of
                             std::fprintf(stderr, "tavik-recovery: %s\n", said.c_str());
                             cli::LeaveInterrupted();
                         }).detach();
                     });
}

}  // namespace app
