// What the Windows runner hands on and takes in: transcripts no child inherits, and a command
// line the system cannot split.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/arguments_win32.h"
#include "cli/transcript.h"

namespace {

// Every handle of this process that refers to file, with whether a child could inherit it.
std::vector<bool> HandlesTo(const std::filesystem::path& file) {
    std::vector<bool> inheritable;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (GetFileType(handle) != FILE_TYPE_DISK) continue;
        wchar_t name[MAX_PATH * 2];
        const DWORD size = GetFinalPathNameByHandleW(handle, name, MAX_PATH * 2, 0);
        if (size == 0 || size >= MAX_PATH * 2) continue;
        std::wstring path(name, size);
        if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
        std::error_code error;
        if (!std::filesystem::equivalent(path, file, error)) continue;
        DWORD flags = 0;
        GetHandleInformation(handle, &flags);
        inheritable.push_back((flags & HANDLE_FLAG_INHERIT) != 0);
    }
    return inheritable;
}

// A command started while the transcript is open, by this process or by anything else that
// starts children with their handles inherited, must not keep it open.
TEST(RunnerHandlesTest, TranscriptIsInheritedByNoChild) {
    const std::filesystem::path file = std::filesystem::path(TAVIK_SCRATCH_DIR) / "handles.log";
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    auto transcript = cli::Transcript::Open(file, "inheritance", error);
    ASSERT_TRUE(transcript) << error;
    EXPECT_EQ(HandlesTo(file), std::vector<bool>{false});
    transcript.reset();
    std::filesystem::remove(file);
}

TEST(RunnerHandlesTest, UnsplitCommandLineIsNoDefaultRun) {
    EXPECT_EQ(cli::ArgumentsFromWords(nullptr, 0), std::nullopt);
    const wchar_t* const words[] = {L"tavik-recovery-cli.exe", L"-C",
                                    L"\u0391\u03bd\u03ac\u03ba\u03c4\u03b7\u03c3\u03b7"};
    EXPECT_EQ(cli::ArgumentsFromWords(words, 1), std::vector<std::string>{});
    EXPECT_EQ(cli::ArgumentsFromWords(words, 3),
              (std::vector<std::string>{"-C",
                                        "\xce\x91\xce\xbd\xce\xac\xce\xba\xcf\x84\xce\xb7"
                                        "\xcf\x83\xce\xb7"}));
}

}  // namespace
