// A child as the platform starts it: its output, how it ended, what it inherits, and waits that
// give up at their limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process_posix.h"
#include "tests/support/deadline.h"

namespace {

using platform::ChildOptions;
using platform::ChildProcess;

ChildOptions Options(bool stdinFromNull, std::vector<int> closed, bool ownGroup,
                     bool sigpipeBlocked) {
    return ChildOptions{.stdinFromNull = stdinFromNull,
                        .closed = std::move(closed),
                        .ownGroup = ownGroup,
                        .sigpipeBlocked = sigpipeBlocked,
                        .channel = std::nullopt};
}

struct Ended {
    std::string output;
    std::optional<int> status;
};

// Reads child's output to its end, then waits for its exit, each within the tests' limit.
Ended EndOf(ChildProcess& child) {
    const testing_support::Deadline deadline;
    Ended ended;
    char buffer[256];
    for (std::size_t n; (n = child.Read(buffer, sizeof buffer, deadline.End())) > 0;)
        ended.output.append(buffer, n);
    ended.status = child.Wait(deadline.End());
    return ended;
}

Ended RunScript(const std::string& script, const ChildOptions& options = {}) {
    ChildProcess child("/bin/sh", {"sh", "-c", script}, options);
    return EndOf(child);
}

TEST(ChildProcessTest, StdoutAndStderrShareOnePipeInOrder) {
    const Ended ended = RunScript("echo out; echo err >&2; echo out again; exit 7");
    EXPECT_EQ(ended.output, "out\nerr\nout again\n");
    EXPECT_EQ(ended.status, 7);
}

TEST(ChildProcessTest, ASignalThatEndsItIsTold) {
    EXPECT_EQ(RunScript("kill -9 $$").status, 128 + 9);
}

TEST(ChildProcessTest, ABareNameIsFoundOnPathAndAMissingProgramNeverStarts) {
    ChildProcess found("sh", {"sh", "-c", "echo found"});
    EXPECT_EQ(EndOf(found).output, "found\n");
    ChildProcess missing("/nonexistent/tavik-no-such-program", {"tavik-no-such-program"});
    EXPECT_FALSE(missing.Started());
    const Ended ended = EndOf(missing);
    EXPECT_EQ(ended.output, "");
    EXPECT_EQ(ended.status, std::nullopt);
}

// A descriptor this process holds open without close-on-exec, as a library may, stays here.
TEST(ChildProcessTest, InheritsNoDescriptorButItsStandardOnes) {
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    const std::string probe =
        "[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && echo inherited; true";
    EXPECT_EQ(RunScript(probe).output, "");
    close(fd);
}

TEST(ChildProcessTest, ClosedStreamsAreNotOnThePipe) {
    EXPECT_EQ(RunScript("[ -e /proc/$$/fd/1 ] || echo no stdout >&2; echo err >&2",
                        Options(false, {1}, false, false))
                  .output,
              "no stdout\nerr\n");
    EXPECT_EQ(RunScript("[ -e /proc/$$/fd/2 ] || echo no stderr; echo out",
                        Options(false, {2}, false, false))
                  .output,
              "no stderr\nout\n");
}

TEST(ChildProcessTest, StdinFromTheNullDeviceWhenAsked) {
    EXPECT_EQ(RunScript("readlink /proc/self/fd/0", Options(true, {}, false, false)).output,
              "/dev/null\n");
}

// Field 5 of /proc/PID/stat is the process group.
TEST(ChildProcessTest, LeadsAGroupOfItsOwnWhenAsked) {
    ChildProcess own("/bin/sh", {"sh", "-c", "cut -d' ' -f5 /proc/$$/stat"},
                     Options(false, {}, true, false));
    const pid_t pid = own.Pid();
    EXPECT_EQ(EndOf(own).output, std::to_string(pid) + "\n");
    EXPECT_EQ(RunScript("cut -d' ' -f5 /proc/$$/stat").output, std::to_string(getpgrp()) + "\n");
}

// Whether the child starts with SIGPIPE (13) blocked: bit 12 of its mask, which grep reads
// itself, as a shell would clear it.
bool SigpipeBlocked(const ChildOptions& options) {
    ChildProcess grep("grep", {"grep", "SigBlk", "/proc/self/status"}, options);
    const std::string line = EndOf(grep).output;
    const std::size_t tab = line.find('\t');
    return tab != std::string::npos && (std::stoull(line.substr(tab + 1), nullptr, 16) & 0x1000);
}

TEST(ChildProcessTest, StartsWithSigpipeBlockedWhenAsked) {
    EXPECT_TRUE(SigpipeBlocked(Options(false, {}, false, true)));
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    if (sigismember(&mask, SIGPIPE)) GTEST_SKIP() << "this test program runs with SIGPIPE blocked";
    EXPECT_FALSE(SigpipeBlocked({}));
}

// The limit passing is what is waited for here: a child that writes nothing and never ends.
TEST(ChildProcessTest, WaitsGiveUpAtTheirLimit) {
    ChildProcess child("/usr/bin/tail", {"tail", "-f", "/dev/null"},
                       Options(true, {}, false, false));
    ASSERT_TRUE(child.Started());
    char buffer[16];
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    EXPECT_EQ(child.Read(buffer, sizeof buffer, soon), 0u);
    EXPECT_EQ(child.Wait(soon), std::nullopt);
    child.Signal(SIGKILL);
    EXPECT_EQ(child.Wait(testing_support::Deadline().End()), 128 + 9);
    EXPECT_EQ(child.Wait(), 128 + 9) << "a second wait tells the same end";
}

}  // namespace
