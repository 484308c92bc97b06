// "N": the C runtime opens the file without inheritance, so no child started later gets it.
#include <cerrno>
#include <cstring>

#include "cli/transcript_file.h"

namespace cli {

std::FILE* OpenTranscriptFile(const std::filesystem::path& file, std::string& reason) {
    std::FILE* stream = _wfopen(file.c_str(), L"abN");
    if (!stream) reason = std::strerror(errno);
    return stream;
}

}  // namespace cli
