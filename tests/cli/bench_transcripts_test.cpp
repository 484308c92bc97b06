// The bench's transcripts: one file of its own per port, inside the --log folder.
#include "cli/bench_transcripts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(TranscriptFileNameTest, EachPathIsOneFileOfItsOwnInsideTheFolder) {
    EXPECT_EQ(cli::TranscriptFileName("usb:1-2"), "usb_1-2.log");
    EXPECT_EQ(cli::TranscriptFileName("usb:3-10.4.2.1"), "usb_3-10.4.2.1.log");
    EXPECT_EQ(cli::TranscriptFileName("usb:a/b"), "usb_a%2Fb.log");
    // Near misses of one another: turning each colon into an underscore would give usb:1:1 and
    // usb:1_1 the same name, and a literal %3A must not meet an escaped colon.
    const std::vector<std::string> paths = {"usb:1:1",  "usb:1_1",  "usb:1%3A1", "usb:a/b",
                                            "usb:a\\b", "usb:../x", "usb:..",    "usb:1-1 "};
    std::set<std::string> names;
    for (const std::string& path : paths) {
        const std::string name = cli::TranscriptFileName(path);
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << path << " -> " << name;
        EXPECT_NE(name, "..") << path;
        names.insert(name);
    }
    // The set drops duplicates, so equal sizes mean that no two paths share a file.
    EXPECT_EQ(names.size(), paths.size());
}

}  // namespace
