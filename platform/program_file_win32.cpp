// The programs the tool starts, on Windows: PE executables beside the tool.
#include <windows.h>

#include <cstdint>
#include <fstream>

#include "platform/program_file.h"

namespace platform {

std::string ProgramFile(const std::string& path) { return path + ".exe"; }

std::string ProgramToRun(const std::string& path) { return ProgramFile(path); }

std::vector<std::string> ProgramProblems(const std::string& file) {
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {"is missing"};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {"is a folder, not a program"};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {"cannot be read"};
    // A program starts with "MZ" and names, at offset 0x3C, where its "PE\0\0" header stands.
    char dos[0x40] = {};
    in.read(dos, sizeof dos);
    const bool mz = in.gcount() == sizeof dos && dos[0] == 'M' && dos[1] == 'Z';
    char pe[4] = {};
    if (mz) {
        std::uint32_t offset = 0;
        for (int i = 3; i >= 0; --i)
            offset = offset << 8 | static_cast<unsigned char>(dos[0x3C + i]);
        in.seekg(offset);
        in.read(pe, sizeof pe);
    }
    if (!mz || !in || std::string(pe, sizeof pe) != std::string("PE\0\0", 4)) {
        return {"is not a Windows program (no MZ and PE header)"};
    }
    return {};
}

}  // namespace platform
