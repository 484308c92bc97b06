// Parsing the headless runner's options with CLI11; every mistake becomes one line of text.
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "platform/console.h"
#include "version.h"

namespace cli {

// Nothing ties this text to the code: the options are registered in ParseWords and the exit
// statuses are constants in cli/exit_status.h, so a change in either place has to be made here by
// hand too.
const char* const kUsage =
    "Usage: tavik-recovery-cli [-C DIR] [--wait SECONDS] [--log FILE] [--sound] [--check]\n"
    "       tavik-recovery-cli --all [-C DIR] [--wait SECONDS] [--log DIR] [--sound]\n"
    "       tavik-recovery-cli --install-udev-rule\n"
    "       tavik-recovery-cli --help | --version\n"
    "\n"
    "Recovers a Tavik QM that is connected in fastboot mode: the same run as the Tavik\n"
    "Recovery dialog, printed as its log box shows it. It works in the current directory\n"
    "(or DIR) and uses fastboot/fastboot, the images in fastboot_images/ and the cues in\n"
    "sounds/ there. When fastboot_images/SHA256SUMS is there, the images are checked against\n"
    "it first, and nothing is sent to the device unless all nine match.\n"
    "\n"
    "  -C DIR          work in DIR instead of the current directory\n"
    "  --wait SECONDS  give up when the device does not appear within SECONDS, before the\n"
    "                  run and after its reboot (default: wait for ever); with --all, also\n"
    "                  stop once SECONDS pass with no device to recover, and take a device\n"
    "                  that appears after a run was given up for another one\n"
    "  --log FILE      append a transcript of the run to FILE: every command with its time\n"
    "                  and fastboot's whole output, the device waits and the log lines\n"
    "  --all           recover every Tavik QM in fastboot mode at once, each selected by its\n"
    "                  USB path, and those plugged in later; --log then names a folder that\n"
    "                  gets one transcript per device. One listing serves the whole bench,\n"
    "                  at most ten a second; the summary groups the devices by how they\n"
    "                  ended, those not flashed too\n"
    "  --sound         play the sound cues\n"
    "  --check         check that fastboot can be started and that all nine images are\n"
    "                  present, readable, not empty and match fastboot_images/SHA256SUMS;\n"
    "                  flashes nothing\n"
    "  --install-udev-rule\n"
    "                  install a udev rule that lets the user at the seat (logged in at this\n"
    "                  computer's own screen) open any USB device with a fastboot interface,\n"
    "                  so that fastboot runs without root (Linux)\n"
    "  --help          show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "Ctrl-C stops the run once the fastboot command under way has ended and tells where the\n"
    "device was left; a second Ctrl-C ends that command and leaves at once. When standard\n"
    "output is not a terminal, that goes to standard error too.\n"
    "\n"
    "Every Tavik QM answers to the same serial, so one recovery at a time runs on a computer:\n"
    "while a dialog, a single run or a bench holds the devices, the runner starts nothing,\n"
    "names the program and the folder that hold them, and exits with status 2.\n"
    "\n"
    "Exit status: 0 completed, 1 flashing failed, 2 usage error, 3 no device within --wait,\n"
    "4 --check found a problem, 6 completed but the --log transcript is incomplete (full\n"
    "disk), 7 the images do not match fastboot_images/SHA256SUMS (nothing was sent to the\n"
    "device), 8 with --all, no run failed but a device at a port was not flashed (left\n"
    "alone, or plugged in within 10 seconds of a completed run), 130 interrupted with\n"
    "Ctrl-C.\n";

// The pieces are joined as adjacent string literals, so TAVIK_VERSION_TEXT has to be a quoted
// literal itself, not a variable or a bare number.
const char* const kVersion = "tavik-recovery-cli " TAVIK_VERSION_TEXT "\n";

namespace {

// CLI11 names the option first: "--wait: 1 required TEXT missing".
std::string NeedsValue(const CLI::ArgumentMismatch& error) {
    // Keeps what stands before the first colon, so the example above becomes "option --wait needs
    // a value". Without a colon, find gives npos and the whole message is kept.
    const std::string text = error.what();
    return "option " + text.substr(0, text.find(':')) + " needs a value";
}

// Joins a message of several lines with spaces. It has to run before Printable, which would turn
// each line break into a visible "\n" in the middle of the sentence.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The words quoted in an error are the user's: their control characters are shown escaped,
// so the error stays one line and sends the terminal nothing.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // Plain char may be signed, and then the bytes of a UTF-8 letter are negative and would
        // count as below 0x20. As unsigned values they are 0x80 or more and pass through
        // unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            const char* const digits = "0123456789abcdef";
            // The high half of the byte gives the first digit and the low half the second: 0x1b
            // splits into 1 and 11 and is shown as "\x1b".
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

// Stops at the first mistake and returns with error set. The options may then be filled in only
// partly, so error has to be looked at before them. The error text is still raw here; ParseOptions
// escapes it.
Parsed ParseWords(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& options = parsed.options;
    std::string folder;
    std::string wait;
    std::string log;

    CLI::App app;
    // The usage text is ours: CLI11 only reads the words.
    app.set_help_flag();
    // Unknown words are collected instead of thrown as an error, so that the check of remaining()
    // below can name them in the runner's own wording. A stray word without a dash ends up there
    // as well.
    app.allow_extras();
    // An option given twice is no mistake: "--wait 5 --wait 9" waits 9 seconds. Without this
    // policy CLI11 refuses the second one.
    const auto last = CLI::MultiOptionPolicy::TakeLast;
    CLI::Option* folderOption = app.add_option("-C", folder)->multi_option_policy(last);
    // Read as text rather than as a number, so that the check below decides what counts as a
    // number and can quote the user's word in the error.
    CLI::Option* waitOption = app.add_option("--wait", wait)->multi_option_policy(last);
    CLI::Option* logOption = app.add_option("--log", log)->multi_option_policy(last);
    app.add_flag("--all", options.all);
    app.add_flag("--sound", options.sound);
    app.add_flag("--check", options.check);
    app.add_flag("--install-udev-rule", options.installUdevRule);
    // An ordinary flag, which can take these names only because CLI11's own help flag was removed
    // above. It does not stop the parsing, so a mistake elsewhere on the line is still reported.
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);

    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ArgumentMismatch& error) {
        // ArgumentMismatch derives from ParseError, so this handler has to stay ahead of the
        // general one, which would otherwise catch it and pass on CLI11's wording.
        parsed.error = NeedsValue(error);
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.error = OneLine(error.what());
        return parsed;
    }
    if (!app.remaining().empty()) {
        parsed.error = "unknown option '" + app.remaining().front() + "'";
        return parsed;
    }
    // count() tells an option that was given from one that was not; without -C the folder keeps
    // its default of ".".
    if (folderOption->count() > 0) options.folder = platform::PathFromArgument(folder);
    if (logOption->count() > 0) {
        // An empty path is also what Options holds when --log is absent, so an empty value is
        // refused here rather than taken for no transcript at all.
        if (log.empty()) {
            parsed.error = "option --log needs a value";
            return parsed;
        }
        options.log = platform::PathFromArgument(log);
    }
    if (waitOption->count() > 0) {
        int seconds = 0;
        auto [end, ec] = std::from_chars(wait.data(), wait.data() + wait.size(), seconds);
        // Each test refuses something different: ec catches text with no number at its start and
        // numbers too large for int, end catches trailing text, as in "5s", where reading stops at
        // the "s", and the last one catches "0" and "-5". from_chars skips no leading space and
        // takes no plus sign, so " 5" and "+5" are refused too.
        if (ec != std::errc() || end != wait.data() + wait.size() || seconds <= 0) {
            parsed.error = "--wait takes a whole number of seconds above 0, not '" + wait + "'";
            return parsed;
        }
        options.waitSeconds = seconds;
    }
    return parsed;
}

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& args) {
    Parsed parsed = ParseWords(args);
    // Every error passes through here, so no return in ParseWords needs to escape the user's words
    // itself. An empty error stays empty and still means that the command line is sound.
    parsed.error = Printable(parsed.error);
    return parsed;
}

}  // namespace cli
