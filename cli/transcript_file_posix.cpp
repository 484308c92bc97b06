// O_CLOEXEC from the open itself, so no child started meanwhile by another thread gets it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/transcript_file.h"

namespace cli {

std::FILE* OpenTranscriptFile(const std::filesystem::path& file, std::string& reason) {
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "ab");
    if (!stream) {
        reason = std::strerror(errno);
        if (fd >= 0) close(fd);
    }
    return stream;
}

}  // namespace cli
