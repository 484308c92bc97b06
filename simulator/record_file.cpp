// File writes checked to the end (open, write and close), with the system's reason kept.
#include "simulator/record_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "simulator/host.h"

namespace simulator {
namespace {

std::string Write(const std::filesystem::path& path, const std::string& strText,
                  std::ios::openmode mode) {
    errno = 0;
    std::ofstream file(path, std::ios::binary | mode);
    file << strText;
    file.close();
    if (file) return {};
    return CannotWrite(path, errno ? std::strerror(errno) : "write failed");
}

}  // namespace

std::string CannotWrite(const std::filesystem::path& path, const std::string& strReason) {
    // UTF-8 never fails to convert, whatever the path holds.
    const std::u8string name = path.u8string();
    return "cannot write " + std::string(name.begin(), name.end()) + ": " + strReason;
}

std::string AppendRecord(const std::filesystem::path& path, const std::string& strLine) {
    return AppendWhole(path, strLine + "\n");
}

std::string WriteRecord(const std::filesystem::path& path, const std::string& strText) {
    return Write(path, strText, std::ios::trunc);
}

std::string MakeRecordFolder(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return error ? CannotWrite(path, error.message()) : std::string();
}

}  // namespace simulator
