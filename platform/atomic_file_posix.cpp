// The new file is written beside the old one, so that the rename stays within one file system.
#include "platform/atomic_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads errno, so call it before anything else can change it.
std::string ErrnoText() { return std::strerror(errno); }

// For "out/log.txt" in process 412 the first name is "out/.log.txt.412-0". O_EXCL refuses a name
// that exists, and the loop then tries the next number; the shared counter gives each thread its
// own. part keeps the name that was opened.
int OpenPartFile(const fs::path& file, fs::path& part, mode_t mode) {
    static std::atomic<unsigned> s_nWrite{0};
    for (;;) {
        part = file.parent_path() / ("." + file.filename().string() + "." +
                                     std::to_string(getpid()) + "-" + std::to_string(s_nWrite++));
        const int fd =
            open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

// write may take less than it was given: 4 of 10 bytes leaves 6 for the next turn. A signal only
// repeats the call.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename is an entry in the folder, so the folder needs its own fsync to outlast a power cut.
bool SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

}  // namespace

// Returns an empty string on success. The text is synced before the rename, so the name leads to
// the old file or the whole new one.
std::string ReplaceFile(const fs::path& file, std::string_view text, mode_t mode) {
    fs::path part;
    const int fd = OpenPartFile(file, part, mode);
    if (fd < 0) return ErrnoText();
    // The umask may have taken bits from the mode.
    std::string problem;
    if (!(WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0)) problem = ErrnoText();
    if (close(fd) != 0 && problem.empty()) problem = ErrnoText();
    if (problem.empty() && rename(part.c_str(), file.c_str()) != 0) problem = ErrnoText();
    if (!problem.empty()) {
        // The error text is already saved, as unlink may change errno.
        unlink(part.c_str());
        return problem;
    }
    // An error from here comes with the new file already in place.
    return SyncFolder(file.parent_path()) ? "" : ErrnoText();
}

}  // namespace platform
