// Where the Linux dialog keeps its runs' transcripts: a new file per run in the XDG state
// folder, made private whatever the umask, the oldest of ours removed beyond a few.
#include "app/run_transcripts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "tests/support/as_nobody_posix.h"
#include "tests/support/deadline.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A null pointer stands for a variable that is not set. An empty or relative state folder counts
// as unset too: "relative/state" is passed over and the home folder gives
// /home/user/.local/state/tavik-recovery. With no absolute home to fall back on, the answer is an
// empty path.
TEST(RunTranscripts, StateFolderAsXdgSaysElseInTheHomeFolder) {
    const struct {
        const char* stateHome;
        const char* home;
        fs::path folder;
    } cases[] = {
        {"/state", "/home/user", "/state/tavik-recovery"},
        {nullptr, "/home/user", "/home/user/.local/state/tavik-recovery"},
        {"", "/home/user", "/home/user/.local/state/tavik-recovery"},
        {"relative/state", "/home/user", "/home/user/.local/state/tavik-recovery"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    // The message prints "(unset)" for a null pointer, so that a failing row can be told from the
    // one with the empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(app::TranscriptFolder(c.stateHome, c.home), c.folder)
            << (c.stateHome ? c.stateHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// Each test gets a fixture object of its own, so the scratch root is cleared before and after each
// one. Neither step creates the root: a test that needs it there makes it itself.
class TranscriptFiles : public ::testing::Test {
  protected:
    // Process ids come round again, so an earlier process that ended before its cleanup may have
    // left files under this name.
    TranscriptFiles() { fs::remove_all(m_root); }
    ~TranscriptFiles() override {
        // The error is taken and dropped because an exception leaving a destructor would end the
        // whole program.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // Gives bare file names in a set, since a directory is listed in no particular order. It
    // throws if the folder is not there.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Cases run as processes of their own, side by side: each has a folder of its own.
    const fs::path m_root =
        fs::path(TAVIK_SCRATCH_DIR) / ("transcripts-" + std::to_string(getpid()));
    // 2026-01-05 14:22:33 UTC
    const std::chrono::system_clock::time_point m_now{1767622953s};
};

TEST_F(TranscriptFiles, MadePrivateAndNamedForTheRunsStartEvenUnderUmask000) {
    const fs::path folder = m_root / "state" / "tavik-recovery";
    // With the umask at 0 nothing is masked from the mode asked for, so the private folders
    // checked below owe nothing to the umask. It belongs to the whole process and is put back
    // before the first check.
    const mode_t previous = umask(0);
    std::string error;
    const fs::path first = app::NewTranscriptFile(folder, m_now, 10, error);
    // The same start time again: the plain name is taken, so the second file must get the suffix
    // -2 and leave the first alone.
    const fs::path second = app::NewTranscriptFile(folder, m_now, 10, error);
    umask(previous);

    EXPECT_EQ(error, "");
    EXPECT_EQ(first, folder / "run-2026-01-05-142233.log");
    EXPECT_EQ(second, folder / "run-2026-01-05-142233-2.log") << "one file per run";
    // The folder above is made on the way and must be as private as the last one.
    for (const fs::path& made : {m_root / "state", folder}) {
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    }
    EXPECT_EQ(fs::file_size(first), 0u);
}

TEST_F(TranscriptFiles, OnlyTheNewestOfOursAreKept) {
    const fs::path folder = m_root / "tavik-recovery";
    fs::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "the user's own";
    // It starts with run- as transcripts do but has no date after it, so the cleanup must leave
    // it.
    std::ofstream(folder / "run-notes.txt") << "not a transcript";
    std::string error;
    // Runs a second apart, as the file system's clock tells them, all in the past.
    const auto past = fs::file_time_type::clock::now() - 100s;
    // Thirteen runs with ten to keep: the starts go from 14:22:33 to 14:22:45, and the files of
    // 33, 34 and 35 must go.
    for (int run = 0; run < 13; ++run) {
        const fs::path file = app::NewTranscriptFile(folder, m_now + run * 1s, 10, error);
        ASSERT_FALSE(file.empty()) << error;
        // The loop makes the files almost at once, so their write times are set a second apart.
        // They lie in the past so that a file just made is newer than those before it.
        fs::last_write_time(file, past + run * 1s);
    }
    std::set<std::string> expected = {"notes.txt", "run-notes.txt"};
    // 33 + 3 = 36 is the oldest start kept and 33 + 12 = 45 the newest.
    for (int second = 36; second <= 45; ++second) {
        expected.insert("run-2026-01-05-1422" + std::to_string(second) + ".log");
    }
    EXPECT_EQ(Names(folder), expected);
}

TEST_F(TranscriptFiles, AFolderThatCannotBeMadeIsSaidInOneLine) {
    fs::create_directories(m_root);
    std::ofstream(m_root / "file") << "in the way";
    std::string error;
    // Failure shows in the empty path, and the reason comes back in error.
    EXPECT_EQ(app::NewTranscriptFile(m_root / "file" / "tavik-recovery", m_now, 10, error),
              fs::path());
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Permission bits do not bind root: the file is asked for as nobody then, in a child of its own.
std::string ErrorAsNobody(const fs::path& folder, std::chrono::system_clock::time_point now) {
    // The pipe carries the child's error text back, as memory is not shared after the fork. The
    // sentences returned when the helper itself fails hold none of the reasons the caller looks
    // for, so they fail its check and show in its message.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Ended at the tests' limit, which ends the reads and the wait below.
        alarm(static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::seconds>(testing_support::kWaitLimit).count()));
        // An ordinary user is bound by permission bits already; only root has to change. Exit code
        // 2 reaches the caller as "the child failed".
        if (geteuid() == 0 && !testing_support::BecomeNobody()) _exit(2);
        std::string error;
        app::NewTranscriptFile(folder, now, 10, error);
        const bool written =
            write(fds[1], error.data(), error.size()) == static_cast<ssize_t>(error.size());
        // _exit skips the exit handlers and the buffered output the child copied from the test
        // program, which would otherwise run or be written twice.
        _exit(written ? 0 : 1);
    }
    // The read below sees the end only when no write end is open, so the parent has to close its
    // own.
    close(fds[1]);
    std::string error;
    char buffer[256];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "the child ran for over a minute";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? error : "the child failed";
}

TEST_F(TranscriptFiles, AFolderThatCannotBeMadeIsSaidWithTheSystemsOwnReason) {
    fs::create_directories(m_root / "locked");
    std::ofstream(m_root / "file") << "in the way";
    fs::permissions(m_root / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    // As root, the helper will run as nobody, who must be able to reach the locked folder for the
    // refusal to come from that folder and not from one above it.
    if (geteuid() == 0) {
        const std::string why = testing_support::WhyNobodyCannotReach(m_root / "locked");
        if (!why.empty()) GTEST_SKIP() << why;
    }
    const struct {
        const char* what;
        fs::path folder;
        const char* reason;
    } cases[] = {
        {"a read-only folder above", m_root / "locked" / "state" / "tavik-recovery",
         "Permission denied"},
        {"the folder itself read-only", m_root / "locked", "Permission denied"},
        {"a file where the folder belongs", m_root / "file", "File exists"},
        {"a file where a folder above belongs", m_root / "file" / "tavik-recovery", "File exists"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorAsNobody(c.folder, m_now);
        EXPECT_NE(error.find(": " + std::string(c.reason)), std::string::npos)
            << c.what << ": " << error;
        // The folders further down are missing only because of what stands in the way above; that
        // must not be given as the reason.
        EXPECT_EQ(error.find("No such file or directory"), std::string::npos) << c.what;
    }
    // An ordinary user cannot remove entries from a folder without write permission, so it is
    // given back before the fixture clears the root.
    fs::permissions(m_root / "locked", fs::perms::owner_all);
}

}  // namespace
