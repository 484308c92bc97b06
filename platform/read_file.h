// Reading a file through the system's own calls, without the C++ streams: on Windows they
// bring the runtime's locale code into the dialog, several hundred KB of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// What tells a file from another that has taken its place at a path, or from itself once
// written to: the volume and file number, the size and the times of the last write and change.
struct FileIdentity {
    std::uint64_t nVolume = 0;
    std::uint64_t nFile = 0;
    std::uint64_t nSize = 0;
    std::int64_t nWritten = 0;
    std::int64_t nChanged = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file opened for reading, closed with this object. Only a regular file is ever read: a
// FIFO or a device is refused at once, as reading one could wait for good.
class FileReader {
  public:
    enum class Opened { kOpened, kMissing, kFolder, kNotRegular, kUnreadable };

    // path in UTF-8 (on POSIX, the system's bytes as they are). On Windows others may read
    // the file while it is open, but not write, rename or delete it.
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    Opened State() const { return m_state; }
    // The system's reason in words, once the file could not be opened (kUnreadable) or a read
    // failed; as the system words it on Windows, in the ANSI code page.
    const std::string& Error() const { return m_error; }

    // Reads up to buffer's size: the bytes read, 0 at the end, or nullopt when the read
    // failed.
    std::optional<std::size_t> Read(std::span<char> buffer);
    // The identity of the file as opened; nothing when it is not open or the system cannot say.
    std::optional<FileIdentity> Identity() const;

  private:
    Opened m_state = Opened::kUnreadable;
    std::string m_error;
    // The descriptor or HANDLE; -1 is closed on both.
    std::intptr_t m_handle = -1;
};

// Reads file to its end a buffer at a time, handing each piece to take; false when a read
// failed (file.Error() says why).
bool ReadToEnd(FileReader& file, std::span<char> buffer,
               const std::function<void(const char* pData, std::size_t nSize)>& take);

// The size of the regular file at path; nothing for anything else, or when the system cannot
// say.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// The identity of the file that path names now, following links; nothing when there is none.
std::optional<FileIdentity> IdentityAt(const std::string& path);

// False only when the system says nothing is at path. A link is not followed, so one that
// leads nowhere counts.
bool EntryExists(const std::string& path);

}  // namespace platform
