// The image check on Linux file permissions and on files that are no regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

}  // namespace
