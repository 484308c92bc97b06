// The bench's transcript folder and file names.
#include "cli/bench_transcripts.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/console.h"

namespace cli {

bool PrepareTranscriptFolder(const std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Whether the folder is there now decides, not error, which only adds the system's reason to
    // the message.
    if (std::filesystem::is_directory(folder)) return true;
    why = "--log with --all names a folder for the transcripts, and '" +
          platform::ShownPath(folder, stderr) + "' cannot be one" +
          (error ? ": " + error.message() : std::string());
    return false;
}

std::string TranscriptFileName(const std::string& usbPath) {
    constexpr std::string_view kPrefix = "usb:";
    std::string name = "usb_";
    std::size_t from = kPrefix.size();
    // A path without the prefix is encoded from its first byte and gets no "usb_". It cannot clash
    // with a prefixed one, because its own '_' would become "%5F": "usb_1" gives "usb%5F1.log".
    if (usbPath.compare(0, kPrefix.size(), kPrefix) != 0) {
        name.clear();
        from = 0;
    }
    const char* const kHex = "0123456789ABCDEF";
    for (std::size_t i = from; i < usbPath.size(); ++i) {
        // Unsigned, so that a byte above 127 gives table indexes from 0 to 15: 0xC3 becomes "%C3".
        // A signed char could index before the table.
        const auto c = static_cast<unsigned char>(usbPath[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-') {
            name += static_cast<char>(c);
        } else {
            // '%' itself is written "%25", so an escape can't be mistaken for plain text.
            name += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return name + ".log";
}

}  // namespace cli
