// What the simulator needs from the operating system, implemented once per platform
// (host_posix.cpp, host_win32.cpp): its folder, its command line, its console, a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "simulator/reply.h"

namespace simulator {

// The folder that holds the running executable, wherever it was started from.
std::filesystem::path OwnFolder(const char* pszArgv0);
// The command line as this process received it, for calls.log.
std::string ReceivedCommandLine(int argc, char** argv);
// A path from a command line, in the form this platform's C library opens.
std::string HostPath(const std::string& strPath);
// The line end that console programs of this platform write.
std::string_view ConsoleLineEnd();
// Writes bytes to standard output or standard error with one system call where it can.
void WriteOutput(Stream stream, const std::string& bytes);

// Appends bytes to a file (made if need be) in one piece, also while other calls append to the
// same file. Empty on success, else "cannot write <path>: <the system's reason>".
std::string AppendWhole(const std::filesystem::path& path, const std::string& bytes);

// An exclusive lock on a file (made if need be), held while it lives: calls that run at once,
// one per device, take turns with the state they share.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Empty while the lock is held, else "cannot write <path>: <the system's reason>".
    const std::string& Error() const { return m_strError; }

  private:
    std::intptr_t m_handle = -1;
    std::string m_strError;
};

}  // namespace simulator
