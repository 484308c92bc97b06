// The image check on Linux file permissions, on files that are no regular files, and the memory
// it takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "recovery/image_verification.h"
#include "tests/recovery/image_folder.h"
#include "tests/support/deadline.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ImageFolder;

TEST(ImageVerificationTest, UnreadableImageSaysWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    ImageFolder folder("verify-unreadable");
    folder.Manifest(ImageFolder::AllLines());
    fs::permissions(folder.Images() / "bl" / "tzsw.bin", fs::perms::none);
    EXPECT_EQ(
        recovery::Describe(recovery::VerifyImages(folder.Folder())),
        std::vector<std::string>{"fastboot_images/bl/tzsw.bin cannot be read: Permission denied"});
}

// The problems the check finds in folder, where odd stands in place of a file. A check that
// is still held by it at the wait limit fails the test; when odd is a FIFO, a writer then coming
// and going lets the check read to the end, so its thread can still be joined.
std::vector<std::string> ProblemsBeside(const ImageFolder& folder, const fs::path& odd) {
    std::packaged_task<std::vector<std::string>()> check(
        [&] { return recovery::Describe(recovery::VerifyImages(folder.Folder())); });
    std::future<std::vector<std::string>> problems = check.get_future();
    std::thread checking(std::move(check));
    const std::string what = "the image check to end beside " + odd.string();
    if (problems.wait_for(testing_support::kWaitLimit) != std::future_status::ready) {
        std::error_code error;
        if (!fs::is_fifo(odd, error)) {
            testing_support::GiveUpWaiting(what, testing_support::kWaitLimit);
        }
        ADD_FAILURE() << testing_support::WaitedInVain(what, testing_support::kWaitLimit).message();
        const int fd = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        if (problems.wait_for(testing_support::kWaitLimit) != std::future_status::ready) {
            testing_support::GiveUpWaiting(what + " after a writer came and went",
                                           testing_support::kWaitLimit);
        }
    }
    checking.join();
    return problems.get();
}

void MakeFifo(const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path << ": " << std::strerror(errno);
}

TEST(ImageVerificationTest, FifoInPlaceOfAnImageIsRefusedUnread) {
    ImageFolder folder("verify-fifo-image");
    folder.Manifest(ImageFolder::AllLines());
    const fs::path fifo = folder.Images() / "r58-kernel";
    ASSERT_NO_FATAL_FAILURE(MakeFifo(fifo));
    EXPECT_EQ(ProblemsBeside(folder, fifo),
              std::vector<std::string>{
                  "fastboot_images/r58-kernel cannot be read: it is not a regular file"});
}

TEST(ImageVerificationTest, FifoInPlaceOfTheManifestIsRefusedUnread) {
    ImageFolder folder("verify-fifo-manifest");
    const fs::path fifo = folder.Images() / "SHA256SUMS";
    ASSERT_NO_FATAL_FAILURE(MakeFifo(fifo));
    EXPECT_TRUE(recovery::HasManifest(folder.Folder()));
    EXPECT_EQ(ProblemsBeside(folder, fifo),
              std::vector<std::string>{
                  "fastboot_images/SHA256SUMS cannot be read: it is not a regular file"});
}

TEST(ImageVerificationTest, DeviceInPlaceOfAnImageIsRefusedUnread) {
    ImageFolder folder("verify-device");
    folder.Manifest(ImageFolder::AllLines());
    const fs::path image = folder.Images() / "bl" / "bl2.bin";
    std::error_code error;
    if (!fs::is_character_file("/dev/zero", error)) GTEST_SKIP() << "no /dev/zero here";
    fs::remove(image);
    // /dev/zero never ends: read, it would hold the check for good.
    fs::create_symlink("/dev/zero", image, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(ProblemsBeside(folder, image),
              std::vector<std::string>{
                  "fastboot_images/bl/bl2.bin cannot be read: it is not a regular file"});
}

// GCC names its sanitizers with macros, clang through __has_feature.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
    false;
#endif

// A field of Linux's /proc/self/status in kB, -1 when it is not there.
long StatusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// The runner's peak memory is mostly its libraries' pages: what the check adds, with the
// digest library's first use, its threads (as many as this machine gives, up to one a file) and
// their buffers, must stay small beside them.
TEST(ImageVerificationTest, CheckOfLargeImagesAddsLittleToThePeakMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizers' allocators and shadow memory are no measure of the "
                        "runner's";
    }
    // The peak from a given moment on, where Linux lets a process set it back.
    const auto resetPeak = [] {
        return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    };
    if (!resetPeak()) GTEST_SKIP() << "this system lets no process set its peak memory back";
    constexpr long kMostKilobytes = 2048;
    // Images larger than any read, of one size so that each gets a thread of its own. The
    // process that measures makes them too, as it runs the test up to its statement, and the
    // folder is removed once it has ended.
    ImageFolder folder("verify-memory");
    const std::string image(4 << 20, 'i');
    std::string manifest;
    for (const std::string& name : ImageFolder::Names()) {
        folder.Write(name, image);
        // No digest matches, but each image is read to its end all the same.
        manifest += std::string(64, '0') + "  " + name + "\n";
    }
    folder.Manifest(manifest);
    // A fresh process, where nothing has hashed yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!resetPeak()) std::_Exit(2);
            const long nBefore = StatusKilobytes("VmRSS");
            const recovery::ImageReport report = recovery::VerifyImages(folder.Folder());
            const long nAdded = StatusKilobytes("VmHWM") - nBefore;
            std::fprintf(stderr, "the check added %ld kB to the peak, %zu problems\n", nAdded,
                         report.problems.size());
            std::_Exit(nBefore > 0 && nAdded <= kMostKilobytes && report.problems.size() == 9 ? 0
                                                                                              : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
