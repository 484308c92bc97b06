// The switch to nobody in a forked child, so this process keeps its root.
#include "tests/support/as_nobody_posix.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/deadline.h"

namespace testing_support {

bool BecomeNobody() {
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // The user id changes last, because without root the process could no longer drop or change
    // its groups. Setting the real, effective and saved ids together leaves none to switch back
    // to.
    return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
           setresuid(uid, uid, uid) == 0;
}

std::string WhyNobodyCannotReach(const std::filesystem::path& path) {
    const pid_t child = fork();
    if (child < 0) return "no process to try it as the user nobody";
    if (child == 0) {
        if (!BecomeNobody()) _exit(2);
        // A folder is tested for search permission, a file only for being there. access judges by
        // the real ids, so those must have changed too. _exit keeps the forked copy from running
        // the parent's exit handlers or flushing its buffered output again.
        _exit(access(path.c_str(), std::filesystem::is_directory(path) ? X_OK : F_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    Deadline().Until([&] { return (ended = waitpid(child, &status, WNOHANG)) != 0; });
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return "the check of what the user nobody may reach did not end";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return "this process cannot become nobody";
    if (WEXITSTATUS(status) != 0) return "the user nobody may not reach " + path.string();
    return {};
}

}  // namespace testing_support
