// The bench's one listing on a fake clock: however many devices wait, the listings begin at least
// the pace apart; each wait reads only listings begun after it, and its limit holds whatever
// listing is under way.
#include "cli/bench_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/support/wait_until.h"

namespace {

using cli::BenchListing;
using Clock = BenchListing::Clock;
using namespace std::chrono_literals;

// A poll as a device's run sends it to its port, and the line the listing runs.
const fastboot::Command kPoll = fastboot::Command::Devices().WithUsbPaths();
const char* const kPollLine = "fastboot\\fastboot devices -l";
const CString kListed = "SMDKEXYNOS-            fastboot usb:1-1\n";

// Time moves only when the test sets it, or when the listing's thread sleeps to keep its pace.
class FakeTiming final : public BenchListing::Timing {
  public:
    Clock::time_point Now() override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_now;
    }
    void SleepUntil(Clock::time_point at) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_now = std::max(m_now, at);
    }
    void Set(Clock::time_point at) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_now = at;
    }

  private:
    std::mutex m_lock;
    Clock::time_point m_now = Clock::time_point() + 1h;
};

// fastboot as the listing's thread starts it: each start is noted with the fake time; held,
// a listing answers only once the test lets it, with the text the test gives it.
class FakeConsole final : public fastboot::CommandRunner {
  public:
    FakeConsole(std::shared_ptr<FakeTiming> timing, bool held)
        : m_timing(std::move(timing)), m_held(held) {}

    fastboot::Reply Run(const fastboot::Command& command) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_lines.push_back(command.Text());
        m_starts.push_back(m_timing->Now());
        const std::size_t number = m_starts.size();
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held || m_answers.size() >= number; });
        return fastboot::ReplyTo(command, m_held ? m_answers[number - 1] : CString());
    }
    // Waits until the count-th listing has begun.
    ::testing::AssertionResult WaitForStart(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_changed.wait_for(lock, testing_support::kWaitLimit,
                               [&] { return m_starts.size() >= count; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "waited a minute for listing " << count;
    }
    // Lets the next held listing answer text.
    void Answer(const CString& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answers.push_back(text);
        m_changed.notify_all();
    }
    std::vector<Clock::time_point> Starts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_starts;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

  private:
    const std::shared_ptr<FakeTiming> m_timing;
    const bool m_held;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_starts;
    std::vector<std::string> m_lines;
    std::vector<CString> m_answers;
};

// A run's other commands never reach this.
class NoCommands final : public fastboot::CommandRunner {
  public:
    fastboot::Reply Run(const fastboot::Command& command) override {
        ADD_FAILURE() << "a command reached the device";
        return fastboot::ReplyTo(command, CString());
    }
};

// A poll on a thread of its own; its answer waited for with the tests' limit.
class Poll {
  public:
    explicit Poll(std::shared_ptr<BenchListing::Port> port)
        : m_answer(std::async(std::launch::async, [port] { return port->Run(kPoll).output; })) {}
    ::testing::AssertionResult Answered(CString& text) {
        if (m_answer.wait_for(testing_support::kWaitLimit) != std::future_status::ready) {
            return ::testing::AssertionFailure() << "waited a minute for the poll's answer";
        }
        text = m_answer.get();
        return ::testing::AssertionSuccess();
    }

  private:
    std::future<CString> m_answer;
};

// A held listing and one device's port on it, its polls on a thread of their own.
class BenchListingTest : public ::testing::Test {
  protected:
    // Starts the device's first poll, with waitLimit for each of its waits.
    void StartPoll(std::optional<Clock::duration> waitLimit) {
        port = listing.PortOf(std::make_shared<NoCommands>(), "usb:1-1", waitLimit);
        poll.emplace(port);
    }

    const std::shared_ptr<FakeTiming> timing = std::make_shared<FakeTiming>();
    const std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>(timing, true);
    BenchListing listing{console, timing};
    const Clock::time_point begun = timing->Now();
    std::shared_ptr<BenchListing::Port> port;
    // Last, so that its thread has ended before the port and the listing go.
    std::optional<Poll> poll;
};

class BenchListingPaceTest : public ::testing::TestWithParam<int> {};

TEST_P(BenchListingPaceTest, ListingsBeginAtLeastThePaceApartHoweverManyDevicesWait) {
    const int devices = GetParam();
    constexpr int kPolls = 30;
    auto timing = std::make_shared<FakeTiming>();
    auto console = std::make_shared<FakeConsole>(timing, false);
    BenchListing listing(console, timing);
    std::vector<std::shared_ptr<BenchListing::Port>> ports;
    std::vector<std::future<int>> polling;
    for (int i = 0; i < devices; ++i) {
        ports.push_back(listing.PortOf(std::make_shared<NoCommands>(),
                                       "usb:1-" + std::to_string(i + 1), std::nullopt));
        // Back to back, as a run's device wait polls; its device is never listed.
        polling.push_back(std::async(std::launch::async, [port = ports.back()] {
            int answered = 0;
            for (int poll = 0; poll < kPolls; ++poll) {
                answered += port->Run(kPoll).output.IsEmpty();
            }
            return answered;
        }));
    }
    for (std::future<int>& polls : polling) {
        ASSERT_EQ(polls.wait_for(testing_support::kWaitLimit), std::future_status::ready)
            << "waited a minute for a device's polls";
        EXPECT_EQ(polls.get(), kPolls);
    }
    for (const auto& port : ports) port->Close();
    const std::vector<Clock::time_point> starts = console->Starts();
    ASSERT_GE(starts.size(), static_cast<std::size_t>(kPolls));
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], BenchListing::kPace) << "listing " << i + 1;
    }
    for (const std::string& line : console->Lines()) EXPECT_EQ(line, kPollLine);
}

INSTANTIATE_TEST_SUITE_P(Devices, BenchListingPaceTest, ::testing::Values(1, 5, 20));

TEST_F(BenchListingTest, TheWaitIsGivenUpAtItsLimitWhileAListingIsUnderWay) {
    StartPoll(15s);
    // The listing begins only for a wait: the poll's wait is under way.
    ASSERT_TRUE(console->WaitForStart(1));
    timing->Set(begun + 15s - 1ms);
    EXPECT_FALSE(port->GiveUpIfOver(timing->Now()));
    timing->Set(begun + 15s);
    EXPECT_TRUE(port->GiveUpIfOver(timing->Now()));
    // The listing under way ends listing a device there: it came too late for this wait.
    console->Answer(kListed);
    port->Close();
    CString answer;
    ASSERT_TRUE(poll->Answered(answer));
    EXPECT_EQ(answer.str(), "");
    EXPECT_TRUE(port->GiveUpIfOver(timing->Now()));
}

TEST_F(BenchListingTest, AListingTakenAfterTheLimitEndsTheWaitWithoutTheDevice) {
    StartPoll(15s);
    ASSERT_TRUE(console->WaitForStart(1));
    // Nobody asked in time: the listing itself ends the wait.
    timing->Set(begun + 16s);
    console->Answer(kListed);
    std::vector<BenchListing::Listing> taken;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
            for (BenchListing::Listing& one : listing.Take()) taken.push_back(std::move(one));
            return !taken.empty();
        },
        "the listing to answer"));
    EXPECT_EQ(taken[0].taken, begun + 16s);
    port->Close();
    CString answer;
    ASSERT_TRUE(poll->Answered(answer));
    EXPECT_EQ(answer.str(), "");
    EXPECT_TRUE(port->GiveUpIfOver(begun));
}

TEST_F(BenchListingTest, AListingTakenWithinTheLimitFindsTheDeviceHoweverLateItIsAsked) {
    StartPoll(15s);
    ASSERT_TRUE(console->WaitForStart(1));
    timing->Set(begun + 15s - 1ms);
    console->Answer(kListed);
    CString answer;
    ASSERT_TRUE(poll->Answered(answer));
    EXPECT_EQ(answer.str(), kListed.str());
    // The wait ended when that listing was taken.
    timing->Set(begun + 1h);
    EXPECT_FALSE(port->GiveUpIfOver(timing->Now()));
}

TEST_F(BenchListingTest, AWaitReadsOnlyAListingBegunAfterIt) {
    // The bench's own listing is under way when the device's wait begins: it may have seen the
    // port before a reboot.
    listing.Ask();
    ASSERT_TRUE(console->WaitForStart(1));
    StartPoll(std::nullopt);
    console->Answer(kListed);
    ASSERT_TRUE(console->WaitForStart(2));
    const CString second =
        "SMDKEXYNOS-            fastboot usb:1-1\n"
        "SMDKEXYNOS-            fastboot usb:1-2\n";
    console->Answer(second);
    CString answer;
    ASSERT_TRUE(poll->Answered(answer));
    EXPECT_EQ(answer.str(), second.str());
    EXPECT_EQ(listing.Take().size(), 2u);
}

TEST_F(BenchListingTest, WithoutALimitAWaitIsNeverGivenUp) {
    StartPoll(std::nullopt);
    ASSERT_TRUE(console->WaitForStart(1));
    timing->Set(timing->Now() + 24h);
    EXPECT_FALSE(port->GiveUpIfOver(timing->Now()));
    port->Close();
    console->Answer("");
    CString answer;
    ASSERT_TRUE(poll->Answered(answer));
}

}  // namespace
