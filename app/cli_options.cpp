// Parsing the headless runner's options; every mistake becomes one line of text.
#include "app/cli_options.h"

#include <charconv>

#include "app/version.h"
#include "platform/console.h"

namespace cli {

// The exit statuses listed here repeat the kExit constants in cli_main.cpp, and the option list
// repeats ParseOptions, so a change to one needs the other.
const char* const kUsage =
    "Usage: tavik-recovery-cli [-C DIR] [--wait SECONDS] [--sound] [--check]\n"
    "       tavik-recovery-cli --help | --version\n"
    "\n"
    "Recovers a Tavik QM that is connected in fastboot mode: the same run as the Tavik\n"
    "Recovery dialog, printed as its log box shows it. It works in the current directory\n"
    "(or DIR) and uses fastboot/fastboot, the images in fastboot_images/ and the cues in\n"
    "sounds/ there.\n"
    "\n"
    "  -C DIR          work in DIR instead of the current directory\n"
    "  --wait SECONDS  give up when the device does not appear within SECONDS, before the\n"
    "                  run and after its reboot (default: wait for ever)\n"
    "  --sound         play the sound cues\n"
    "  --check         check that fastboot can be started and that all nine images are\n"
    "                  present, readable and not empty; flashes nothing\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "Ctrl-C stops the run once the fastboot command under way has ended and tells where the\n"
    "device was left; a second Ctrl-C ends that command and leaves at once.\n"
    "\n"
    "Exit status: 0 completed, 1 flashing failed, 2 usage error, 3 no device within --wait,\n"
    "4 --check found a problem, 130 interrupted with Ctrl-C.\n";

// Joined by the compiler from neighbouring literals, so TAVIK_VERSION_TEXT has to be a string
// literal itself.
const char* const kVersion = "tavik-recovery-cli " TAVIK_VERSION_TEXT "\n";

// Reads from left to right and stops at the first mistake, leaving later words unread. A repeated
// option overwrites the earlier value: "-C a -C b" works in b.
Parsed ParseOptions(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& options = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "-C" || arg == "--wait";
        // Guards both args[++i] below against running past the end. The next word is taken as the
        // value whatever it looks like, so "--wait --sound" fails on the value '--sound'.
        if (takesValue && i + 1 == args.size()) {
            parsed.error = "option " + arg + " needs a value";
            return parsed;
        }
        if (arg == "-C") {
            options.folder = platform::PathFromArgument(args[++i]);
        } else if (arg == "--wait") {
            const std::string& value = args[++i];
            int seconds = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // All three tests are needed. An empty value or "abc" sets ec, as does a number too
            // large for int; "30s" parses as 30 but leaves end at the "s"; "0" and "-5" parse
            // whole and are caught by the range test.
            if (ec != std::errc() || end != value.data() + value.size() || seconds <= 0) {
                parsed.error =
                    "--wait takes a whole number of seconds above 0, not '" + value + "'";
                return parsed;
            }
            options.waitSeconds = seconds;
        } else if (arg == "--sound") {
            options.sound = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            // Words without a dash end up here too, since the program takes no plain arguments:
            // the folder goes with -C.
            parsed.error = "unknown option '" + arg + "'";
            return parsed;
        }
    }
    return parsed;
}

}  // namespace cli
