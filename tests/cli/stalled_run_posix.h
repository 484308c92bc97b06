// Copies of the user folder whose simulator stalls a command. Their holds are piped and not yet
// open, so a stalled call stays at the end of its hold, output still open, until the test opens
// them.
#pragma once

#include <string>

#include "tests/cli/record_pipe_posix.h"
#include "tests/cli/user_folder_copy.h"

namespace testing_support {

// Its calls are piped and open, so each call is an event.
struct StalledRun {
    // scenario: the simulator's, with the "hang" line of each command to stall.
    StalledRun(const std::string& name, const std::string& scenario)
        : folder(name),
          calls(folder.Root() / "fastboot" / "calls.log"),
          holds(folder.Root() / "fastboot" / "holds.log") {
        folder.Scenario(scenario);
        calls.Open();
    }
    UserFolderCopy folder;
    RecordPipe calls;
    RecordPipe holds;
};

// Its calls stay a plain file, for folder.CallLog() to read whole.
struct HeldRun {
    // scenario: as StalledRun's.
    HeldRun(const std::string& name, const std::string& scenario)
        : folder(name), holds(folder.Root() / "fastboot" / "holds.log") {
        folder.Scenario(scenario);
    }
    UserFolderCopy folder;
    RecordPipe holds;
};

}  // namespace testing_support
