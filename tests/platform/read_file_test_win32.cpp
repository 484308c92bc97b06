// Reading a file on Windows: while it is open others may read it but not change it, and a
// device is no file to read.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/read_file.h"
#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using platform::FileReader;
using testing_support::ScratchFolder;
using testing_support::Utf8;

// The error of opening path with access and FILE_SHARE_READ | FILE_SHARE_WRITE |
// FILE_SHARE_DELETE, 0 when it opens.
DWORD OpenError(const fs::path& path, DWORD access) {
    // Shares everything, so a refusal comes from how the other handle was opened, not from this
    // call. OPEN_EXISTING keeps the check from creating a file.
    const HANDLE file =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, before another system call can replace it.
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(file);
    return 0;
}

TEST(ReadFileWin32Test, OthersMayReadButNotChangeTheOpenFile) {
    const ScratchFolder folder("read-share");
    const fs::path path = folder.Path() / "image.bin";
    std::ofstream(path, std::ios::binary) << "bytes";
    {
        // The block bounds how long the file is held: the checks inside need this reader alive,
        // those after it need it gone.
        const FileReader file(Utf8(path));
        ASSERT_EQ(file.State(), FileReader::Opened::kOpened) << file.Error();
        // Two readers at once must get along, so neither may ask for the file alone.
        EXPECT_EQ(FileReader(Utf8(path)).State(), FileReader::Opened::kOpened);
        EXPECT_EQ(OpenError(path, GENERIC_READ), 0u);
        EXPECT_EQ(OpenError(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // Windows asks for DELETE access to remove or rename a file, so this refusal is also why
        // the two calls below fail.
        EXPECT_EQ(OpenError(path, DELETE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_FALSE(MoveFileW(path.c_str(), (folder.Path() / "moved.bin").c_str()));
    }
    // Closed, the file is the user's again.
    EXPECT_EQ(OpenError(path, GENERIC_WRITE), 0u);
    // Comes last, as it removes the file the check before it opens.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(ReadFileWin32Test, WriterHoldingTheFileIsTheSystemsReason) {
    const ScratchFolder folder("read-held");
    const fs::path path = folder.Path() / "image.bin";
    std::ofstream(path, std::ios::binary) << "bytes";
    // The writer does share reading. The open below still fails, because a reader that does not
    // share writing cannot join a handle that already has write access.
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const FileReader file(Utf8(path));
    // The writer can go before the checks: the state and error asked for below are those of the
    // open that failed.
    CloseHandle(writer);
    EXPECT_EQ(file.State(), FileReader::Opened::kUnreadable);
    EXPECT_EQ(file.Error(), std::system_category().message(ERROR_SHARING_VIOLATION));
    // Keeps the comparison above from passing with two empty texts.
    EXPECT_FALSE(file.Error().empty());
}

TEST(ReadFileWin32Test, DeviceIsRefusedUnread) {
    // NUL can be opened on any Windows machine, so the refusal must come from the kind of file it
    // is and not from a failed open.
    const FileReader file("NUL");
    EXPECT_EQ(file.State(), FileReader::Opened::kNotRegular) << file.Error();
}

}  // namespace
