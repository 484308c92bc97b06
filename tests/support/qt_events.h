// For tests that show a Qt dialog in their own process: its window calls, made by a run's
// threads, wait for this (the GUI) thread to handle its events.
#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "tests/support/wait_until.h"
#include "ui/wake_up.h"

namespace testing_support {

// Runs background on a thread of its own while this (the GUI) thread handles its events, as the
// program's event loop would, until background has returned.
inline void WhileHandlingEvents(const std::function<void()>& background) {
    const ui::WakeUp done;
    std::atomic<bool> bDone{false};
    QSocketNotifier notifier(done.Handle(), QSocketNotifier::Read);
    std::thread thread([&] {
        background();
        bDone = true;
        done.Raise();
    });
    // Wakes the loop at the limit, should background never return.
    const Deadline deadline;
    QTimer::singleShot(deadline.Limit(), [] {});
    while (!bDone) {
        if (deadline.Passed()) GiveUpWaiting("the run to end", deadline.Limit());
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    thread.join();
}

}  // namespace testing_support
