// A first Ctrl-C: no further command starts, and a write under way is let end.
#include "cli/interrupt_policy.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "fastboot/fastboot_steps.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Kind = cli::WatchedRunner::Kind;
using testing_support::WaitUntil;

// A fastboot whose commands run until the test lets them end.
class HeldFastboot final : public fastboot::CommandRunner {
  public:
    fastboot::Reply Run(const fastboot::Command& command) override {
        std::unique_lock<std::mutex> lock(m_lock);
        // Counted on entry, before the wait below, so a test can tell that a command has begun
        // while it is still held.
        ++m_calls;
        // The wait gives up m_lock while it blocks, so Let, Calls and Ended can get in. m_let is
        // not set back: a command that comes after Let returns at once and shows up in the count
        // instead of hanging.
        m_changed.wait(lock, [this] { return m_let; });
        m_ended = true;
        return fastboot::ReplyTo(command, CString("Finished. Total time: 0.001s\n"));
    }
    void Let() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_let = true;
        m_changed.notify_all();
    }
    bool Ended() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_ended;
    }
    int Calls() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_let = false;
    bool m_ended = false;
    int m_calls = 0;
};

TEST(InterruptPolicyTest, TheWriteUnderWayIsLetEndAndNoFurtherCommandStarts) {
    auto fastboot = std::make_shared<HeldFastboot>();
    // Shared with the worker, which is held at the brake until the runner is released.
    auto runner = std::make_shared<cli::WatchedRunner>(
        fastboot, [] { return std::string("[6 of 10] Flashing kernel."); });
    // The thread is detached and holds the promise and the runner by shared pointer, because a
    // failed ASSERT leaves the test while the worker may still be running. A joinable thread
    // destroyed at that point would end the whole process.
    auto workerDone = std::make_shared<std::promise<void>>();
    std::future<void> worker = workerDone->get_future();
    std::thread([runner, workerDone] {
        fastboot::FastbootSteps steps(*runner);
        steps.FlashKernel(".\\fastboot_images\\");
        steps.FlashRamdisk(".\\fastboot_images\\");
        workerDone->set_value();
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return fastboot->Calls() == 1; }, "the kernel write to begin"));

    // The brake has to be on before Let: otherwise the worker could finish the kernel write and
    // start the ramdisk one first. True here means that a write was under way.
    ASSERT_TRUE(cli::BrakeAll({runner}));
    // Whether the write had ended by the time the wait for it was over.
    std::future<bool> awaited = std::async(std::launch::async, [runner, fastboot] {
        cli::AwaitWrites({runner});
        return fastboot->Ended();
    });
    fastboot->Let();
    ASSERT_EQ(awaited.wait_for(60s), std::future_status::ready)
        << "waited a minute for the wait for the write to end";
    EXPECT_TRUE(awaited.get()) << "the wait was over before the write";
    EXPECT_EQ(runner->Now().running, Kind::kNone);

    // Release frees the worker held at the brake. Its ramdisk step then returns without reaching
    // fastboot, which is why the count below is still 1.
    runner->Release();
    ASSERT_EQ(worker.wait_for(60s), std::future_status::ready)
        << "waited a minute for the released worker to end";
    EXPECT_EQ(fastboot->Calls(), 1) << "a command started after the brake";
}

TEST(InterruptPolicyTest, OnlyAWriteOrARebootIsWaitedFor) {
    cli::WatchedRunner::Report report;
    for (const auto& [kind, waited] :
         {std::pair{Kind::kNone, false}, std::pair{Kind::kPoll, false},
          std::pair{Kind::kWrite, true}, std::pair{Kind::kReboot, true}}) {
        report.running = kind;
        EXPECT_EQ(cli::Writing(report), waited) << static_cast<int>(kind);
    }
    // Nothing runs: nothing to wait for.
    auto idle = std::make_shared<cli::WatchedRunner>(std::make_shared<HeldFastboot>(),
                                                     [] { return std::string(); });
    // This fastboot is not let go, which does no harm because no command is sent to it.
    EXPECT_FALSE(cli::BrakeAll({idle}));
}

}  // namespace
