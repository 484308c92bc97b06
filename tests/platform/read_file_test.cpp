// Reading a file through the platform's own calls: what an open says of each kind of path, and
// a file read to its end in pieces of any size.
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using platform::FileReader;
using testing_support::ScratchFolder;
using testing_support::Utf8;

// Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once, among them
// NUL, CR and LF, so a read that stops at or translates one of them shows. The values begin 0, 7,
// 14 and wrap at i = 37, where 259 % 256 gives 3.
std::string Sample() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += static_cast<char>(i * 7 % 256);
    return text;
}

void Write(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps Windows from writing CR before each LF. The temporary stream closes at the
    // end of the statement, so the bytes are on file before a test opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ReadFileTest, ReadsAFileToItsEndInPiecesOfAnySize) {
    const ScratchFolder folder("read-pieces");
    const fs::path path = folder.Path() / "image.bin";
    Write(path, Sample());
    // For 5000 bytes, pieces of 7 leave a last one of 2, 4096 leaves 904, 5000 fills the buffer
    // exactly, and 65536 is more than the whole file.
    for (std::size_t nPiece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{5000},
                               std::size_t{1 << 16}}) {
        // A reader moves on through its file, so each size starts with a fresh one.
        FileReader file(Utf8(path));
        ASSERT_EQ(file.State(), FileReader::Opened::kOpened) << file.Error();
        std::vector<char> buffer(nPiece);
        std::string read;
        EXPECT_TRUE(platform::ReadToEnd(file, buffer, [&](const char* pData, std::size_t nSize) {
            // A piece may be shorter than the buffer but never longer; only nSize bytes of pData
            // belong to it.
            EXPECT_LE(nSize, nPiece);
            read.append(pData, nSize);
        }));
        EXPECT_EQ(read, Sample()) << "in pieces of " << nPiece;
        // At the end, a read says so again.
        EXPECT_EQ(file.Read(buffer), std::optional<std::size_t>(0));
    }
}

TEST(ReadFileTest, EmptyFileEndsAtOnce) {
    const ScratchFolder folder("read-empty");
    Write(folder.Path() / "empty", "");
    FileReader file(Utf8(folder.Path() / "empty"));
    ASSERT_EQ(file.State(), FileReader::Opened::kOpened) << file.Error();
    std::vector<char> buffer(16);
    bool bCalled = false;
    // An empty file is a success without data: ReadToEnd returns true and the callback is not
    // called, even with a size of 0.
    EXPECT_TRUE(
        platform::ReadToEnd(file, buffer, [&](const char*, std::size_t) { bCalled = true; }));
    EXPECT_FALSE(bCalled);
}

// The third path goes through a regular file as if it were a folder. POSIX reports that with
// another error than a missing name, and both must come out as kMissing.
TEST(ReadFileTest, NothingThereIsMissing) {
    const ScratchFolder folder("read-missing");
    Write(folder.Path() / "file", "x");
    for (const fs::path& path : {folder.Path() / "none", folder.Path() / "none" / "deeper",
                                 folder.Path() / "file" / "inside"}) {
        const FileReader file(Utf8(path));
        EXPECT_EQ(file.State(), FileReader::Opened::kMissing) << path << ": " << file.Error();
        EXPECT_FALSE(platform::EntryExists(Utf8(path))) << path;
        EXPECT_EQ(platform::RegularFileSize(Utf8(path)), std::nullopt) << path;
    }
}

// On POSIX a folder can be opened for reading and fails only at the read, so it needs a state of
// its own. It exists as an entry but has no size, which nullopt tells apart from an empty file's
// 0.
TEST(ReadFileTest, FolderIsNamedAsOne) {
    const ScratchFolder folder("read-folder");
    fs::create_directory(folder.Path() / "sub");
    const FileReader file(Utf8(folder.Path() / "sub"));
    EXPECT_EQ(file.State(), FileReader::Opened::kFolder) << file.Error();
    EXPECT_TRUE(platform::EntryExists(Utf8(folder.Path() / "sub")));
    EXPECT_EQ(platform::RegularFileSize(Utf8(folder.Path() / "sub")), std::nullopt);
}

TEST(ReadFileTest, SizeOfARegularFile) {
    const ScratchFolder folder("read-size");
    Write(folder.Path() / "image.bin", Sample());
    EXPECT_TRUE(platform::EntryExists(Utf8(folder.Path() / "image.bin")));
    EXPECT_EQ(platform::RegularFileSize(Utf8(folder.Path() / "image.bin")),
              std::optional<std::uint64_t>(Sample().size()));
}

TEST(ReadFileTest, NameOutsideAsciiIsTakenInUtf8) {
    const ScratchFolder folder("read-utf8");
    // The three characters outside ASCII take 2, 2 and 3 bytes in UTF-8. A narrow name read in a
    // Windows code page would point to another file.
    const fs::path path = folder.Path() / fs::path(u8"Abbild-\u00e4\u00df\u20ac.bin");
    Write(path, "bytes");
    FileReader file(Utf8(path));
    ASSERT_EQ(file.State(), FileReader::Opened::kOpened) << file.Error();
    std::vector<char> buffer(64);
    std::string read;
    EXPECT_TRUE(platform::ReadToEnd(
        file, buffer, [&](const char* pData, std::size_t nSize) { read.append(pData, nSize); }));
    EXPECT_EQ(read, "bytes");
}

}  // namespace
