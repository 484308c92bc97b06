// Starting the runner as a user does.
#include "tests/cli/cli_calls_posix.h"

#include <signal.h>

namespace testing_support {

// Starts the runner from the current directory, interrupts it at a chosen call and checks the text
// it leaves behind.
const std::vector<std::string> kCli = {"./tavik-recovery-cli"};
const ChildOptions kTerminalJob{.ownGroup = true, .closed = {}};

ChildOutcome RunCli(std::vector<std::string> args, const ChildOptions& options) {
    args.insert(args.begin(), kCli[0]);
    return RunChild(args, options);
}

::testing::AssertionResult CtrlCAfter(Child& cli, RecordPipe& calls, const std::string& call) {
    ::testing::AssertionResult made = calls.WaitFor(call);
    // A call that never came sends no signal, and the caller gets the failure from the wait.
    if (made) cli.SignalGroup(SIGINT);
    return made;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The sizes are compared first: with a text shorter than tail the subtraction would wrap and
    // compare would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

::testing::AssertionResult InOrder(const std::string& text,
                                   std::initializer_list<std::string> parts) {
    std::size_t after = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find(part, after);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "\"" << part << "\" is "
                   << (text.find(part) == std::string::npos ? "missing" : "out of order");
        }
        // The next search starts past the whole match, so parts can't overlap: in "aba", "ab" then
        // "ba" is out of order.
        after = at + part.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
