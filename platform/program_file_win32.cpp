// The programs the tool starts, on Windows: PE executables beside the tool.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/program_file.h"
#include "platform/read_file.h"

namespace platform {

std::string ProgramFile(const std::string& path) { return path + ".exe"; }

std::string ProgramToRun(const std::string& path) { return ProgramFile(path); }

std::vector<std::string> ProgramProblems(const std::string& file) {
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {"is missing"};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {"is a folder, not a program"};
    // The system's calls, not the C++ streams: the dialog starts programs through this file,
    // and the streams would bring their locale code into it.
    FileReader in(file);
    if (in.State() != FileReader::Opened::kOpened) return {"cannot be read"};
    // A program starts with "MZ" and names, at offset 0x3C, where its "PE\0\0" header stands.
    std::string head;
    const auto readTo = [&](std::size_t nSize) {
        char buffer[4096];
        while (head.size() < nSize) {
            const std::optional<std::size_t> nRead = in.Read(buffer);
            if (!nRead || *nRead == 0) return;
            head.append(buffer, *nRead);
        }
    };
    readTo(0x40);
    const bool mz = head.size() >= 0x40 && head[0] == 'M' && head[1] == 'Z';
    std::uint32_t offset = 0;
    if (mz) {
        for (int i = 3; i >= 0; --i)
            offset = offset << 8 | static_cast<unsigned char>(head[0x3C + i]);
        readTo(std::size_t{offset} + 4);
    }
    if (!mz || head.size() < std::size_t{offset} + 4 ||
        head.compare(offset, 4, std::string("PE\0\0", 4)) != 0) {
        return {"is not a Windows program (no MZ and PE header)"};
    }
    return {};
}

}  // namespace platform
