// The dialog program's command line and choice of folder.
#include "app/dialog_folder.h"

#include "recovery/image_gate.h"
#include "recovery/image_verification.h"
#include "version.h"

namespace app {
namespace {

// u8string gives UTF-8 in char8_t, which std::string does not take directly, hence the copy by
// iterators.
std::string Shown(const std::filesystem::path& folder) {
    const std::u8string shown = folder.u8string();
    return std::string(shown.begin(), shown.end());
}

// With the error_code form, a folder that is missing or cannot be looked into counts as not
// holding the images, and nothing is thrown.
bool HoldsImagesFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::is_directory(folder / "fastboot_images", ignored);
}

// The folder above when given is fastboot_images/ itself; else given.
std::filesystem::path Above(const std::filesystem::path& given) {
    // A trailing slash leaves the filename empty: "/m/fastboot_images/" is first cut to
    // "/m/fastboot_images", so that the name can be compared and the result is "/m".
    const std::filesystem::path named = given.has_filename() ? given : given.parent_path();
    if (named.filename() != "fastboot_images") return given;
    // A bare "fastboot_images" has no parent part; the folder above it is then the current one.
    return named.has_parent_path() ? named.parent_path() : ".";
}

// The folder a given one that gives none to work in speaks of: for the images' own folder, the
// folder above, once that has it at all.
std::filesystem::path Meant(const std::filesystem::path& given) {
    // Asks less than WorkFolderFor: the images folder only has to exist, not be complete. So for
    // "/m/fastboot_images" with one image missing, the message speaks of "/m" and names that
    // image.
    const std::filesystem::path above = Above(given);
    return above != given && HoldsImagesFolder(above) ? above : given;
}

}  // namespace

const char* const kDialogUsage =
    "Usage: tavik-recovery [--choose-folder] [FOLDER]\n"
    "Recovers a bricked Tavik QM handheld in fastboot mode: the Tavik QM Recovery Tool dialog.\n"
    "\n"
    "  FOLDER           the folder that holds fastboot_images/ (and fastboot/, sounds/),\n"
    "                   or that fastboot_images/ itself\n"
    "  --choose-folder  ask for the folder, even when one is remembered\n"
    "  -h, --help       show this help and leave\n"
    "  -v, --version    show the version and leave\n"
    "\n"
    "Without FOLDER it works in the current folder or the program's own when that holds\n"
    "fastboot_images/, else in the folder chosen last time, else it asks for one; a FOLDER\n"
    "without the images is refused in a window, and it asks.\n"
    "Each run's transcript is kept in $XDG_STATE_HOME/tavik-recovery/\n"
    "(~/.local/state/tavik-recovery/), and named below the log at the run's end.\n"
    "A SIGHUP, SIGTERM or Ctrl-C during a run says where the device was left and\n"
    "leaves with status 130, fastboot finishing its write.\n"
    "Without a desktop, use tavik-recovery-cli.\n";

const char* const kDialogVersion = "tavik-recovery " TAVIK_VERSION_TEXT "\n";

// Unlike a parser that stops at the first mistake, this reads all arguments, so --help is seen
// even after an unknown option. Only the first error is kept.
DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& arguments) {
    DialogCommandLine result;
    bool options = true;
    for (const std::string& argument : arguments) {
        // Only the first "--" is swallowed. After it everything is a folder, which lets "--
        // -stick" name a folder that starts with a dash.
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            result.help = true;
        } else if (options && (argument == "-v" || argument == "--version")) {
            result.version = true;
        } else if (options && argument == "--choose-folder") {
            result.chooseFolder = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not get here, because the size test lets it through as a folder
            // name.
            if (result.error.empty()) result.error = "unknown option '" + argument + "'";
        } else if (result.folder) {
            if (result.error.empty()) result.error = "more than one folder given";
        } else {
            result.folder = std::filesystem::path(argument);
        }
    }
    // Checked after the loop so that the order of the two does not matter, and only when no
    // earlier error has been noted.
    if (result.error.empty() && result.chooseFolder && result.folder) {
        result.error = "--choose-folder asks for the folder; give no FOLDER with it";
    }
    return result;
}

std::optional<std::filesystem::path> StartFolder(
    const DialogCommandLine& commandLine, const std::filesystem::path& current,
    const std::filesystem::path& programFolder,
    const std::optional<std::filesystem::path>& remembered, const FolderTest& holdsImages) {
    // A folder given by the user is never swapped silently for another: when it does not serve,
    // the result is nullopt and the later choices are not tried.
    if (commandLine.folder) return WorkFolderFor(*commandLine.folder, holdsImages);
    if (commandLine.chooseFolder) return std::nullopt;
    if (holdsImages(current)) return current;
    // An empty path must not reach the test, since joined with "fastboot_images" it would mean the
    // current directory.
    if (!programFolder.empty() && holdsImages(programFolder)) return programFolder;
    if (remembered && holdsImages(*remembered)) return remembered;
    return std::nullopt;
}

bool HoldsImages(const std::filesystem::path& folder) { return FolderProblem(folder).empty(); }

std::string FolderProblem(const std::filesystem::path& folder) {
    // Answered on its own first, so that a wrong folder gives one plain reason instead of a
    // complaint for every image.
    if (!HoldsImagesFolder(folder))
        return "'" + Shown(folder) + "' holds no fastboot_images/ folder";
    std::vector<std::string> lines;
    for (const recovery::ImageProblem& problem : recovery::ImagesInPlace(folder.native())) {
        lines.push_back(recovery::Describe(problem));
    }
    if (lines.empty()) return {};
    std::string text = "'" + Shown(folder) + "' does not hold all nine images: ";
    lines = recovery::FirstProblems(std::move(lines));
    // The separator goes before every line but the first: two problems read "a; b".
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "; " : "") + lines[i];
    return text;
}

std::string ImagesNote(const std::filesystem::path& folder) {
    return recovery::HasManifest(folder.native()) ? "" : recovery::kNoManifest;
}

std::optional<std::filesystem::path> WorkFolderFor(const std::filesystem::path& given,
                                                   const FolderTest& holdsImages) {
    // The folder itself goes first, so one that is named fastboot_images but holds a complete
    // fastboot_images/ of its own is taken as it stands.
    if (holdsImages(given)) return given;
    // "/media/stick/fastboot_images/" names it too.
    const std::filesystem::path above = Above(given);
    // Above hands back given unchanged when the name does not match; comparing the two saves a
    // second test of the same folder.
    if (above != given && holdsImages(above)) return above;
    return std::nullopt;
}

std::string NoImagesMessage(const std::filesystem::path& given) {
    return FolderProblem(Meant(given));
}

std::string RefusalText(const std::filesystem::path& given) {
    const std::filesystem::path meant = Meant(given);
    // Two endings: without the images folder, "it" is that folder; with the folder there but
    // images wanting, "them" is the images, and only then is the manifest note worth adding.
    if (!HoldsImagesFolder(meant))
        return FolderProblem(meant) + ". Choose the folder that holds it.";
    const std::string note = ImagesNote(meant);
    return FolderProblem(meant) + ". Choose the folder that holds them." +
           (note.empty() ? "" : "\n" + note);
}

}  // namespace app
