// Writing the files the simulator keeps beside itself. A write that fails is told, never
// thrown: a folder the simulator cannot write must not crash it.
#pragma once

#include <filesystem>
#include <string>

namespace simulator {

// "cannot write <path>: <the system's reason>".
std::string CannotWrite(const std::filesystem::path& path, const std::string& strReason);

// Each returns an empty text on success, else what CannotWrite says.
std::string AppendRecord(const std::filesystem::path& path, const std::string& strLine);
std::string WriteRecord(const std::filesystem::path& path, const std::string& strText);
std::string MakeRecordFolder(const std::filesystem::path& path);

}  // namespace simulator
