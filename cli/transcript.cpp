// Writing a run's transcript.
#include "cli/transcript.h"

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "cli/transcript_file.h"
#include "platform/console.h"
#include "platform/utc_stamp.h"
#include "version.h"

namespace cli {
namespace {

// Appends a run's heading, notes, commands and their output to one open file. Open is the one way
// to get a Transcript; the public writers take m_lock and hand their stamped text to WriteLocked,
// which flushes each piece. Lines put into LogLines come back through Note with a "| " prefix. The
// first failed write is kept in m_failure, ends further writing and is passed to the listener, if
// one is set.
std::string Stamp(bool withDate) {
    return platform::UtcStamp(std::chrono::system_clock::now(), withDate);
}

}  // namespace

std::string WorkFolder() {
    const std::u8string folder = std::filesystem::current_path().u8string();
    return std::string(folder.begin(), folder.end());
}

std::string SecondsTaken(std::chrono::steady_clock::duration took) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << std::chrono::duration<double>(took).count()
        << " s";
    return out.str();
}

std::shared_ptr<Transcript> Transcript::Open(const std::filesystem::path& file,
                                             const std::string& heading, std::string& error,
                                             const std::string& program) {
    const std::string shown = platform::ShownPath(file, stderr);
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
        error = "cannot write the transcript to '" + shown + "': it is a folder";
        return nullptr;
    }
    std::string reason;
    std::FILE* stream = OpenTranscriptFile(file, reason);
    if (!stream) {
        error = "cannot write the transcript to '" + shown + "': " + reason;
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. From here on the object owns
    // stream, and its destructor closes it.
    std::shared_ptr<Transcript> transcript(new Transcript(stream, shown));
    std::lock_guard<std::mutex> lock(transcript->m_lock);
    transcript->WriteLocked("\n=== " + program + " " TAVIK_VERSION_TEXT ", " + Stamp(true) +
                            " UTC: " + heading + "\n");
    return transcript;
}

Transcript::Transcript(std::FILE* file, std::string shown)
    : m_file(file),
      m_shown(std::move(shown)),
      m_logLines([this](const std::string& line) { Note("| " + line); }) {}

Transcript::~Transcript() { std::fclose(m_file); }

std::string Transcript::WriteFailure() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failure;
}

void Transcript::OnWriteFailure(std::function<void(const std::string&)> told) {
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_told = std::move(told);
        // Read under the same lock that sets m_told: a write that failed earlier is told below,
        // one that fails later is told by WriteLocked, so neither is lost or told twice.
        failure = m_failure;
    }
    // A heading that could not be written is told as soon as someone listens.
    if (!failure.empty()) m_told(failure);
}

// The caller holds m_lock, and the listener is called with it still held. The listener must
// therefore not call WriteFailure, Note or another method that locks: the mutex is not recursive.
void Transcript::WriteLocked(const std::string& text) {
    if (!m_failure.empty()) return;
    // Cleared so that a failure that sets no errno gets the plain words below and not the reason
    // of some earlier call.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
    if (std::fflush(m_file) == 0 && written) return;
    m_failure = errno ? std::strerror(errno) : "the write failed";
    if (m_told) m_told(m_failure);
}

std::string TranscriptCut(const Transcript& transcript, const std::string& reason) {
    return "the transcript '" + transcript.Shown() + "' could not be written (" + reason + ")";
}

void Transcript::Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    WriteLocked(Stamp(false) + ' ' + text + '\n');
}

void Transcript::CommandBegun(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_commandOpen = true;
    WriteLocked(Stamp(false) + " $ " + line + '\n');
}

void Transcript::Interrupt(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    WriteLocked(Stamp(false) + ' ' + text +
                (m_commandOpen ? "" : " (Ctrl-C came as the command ended: its verdict is above)") +
                '\n');
}

void Transcript::CommandEnded(std::chrono::steady_clock::duration took, const CString& output,
                              const std::string& verdict) {
    std::string text;
    std::istringstream lines(output.str());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += "      " + line + '\n';
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Changed under the same lock as the write, so an Interrupt lands wholly before the output or
    // wholly after the verdict, with the matching words.
    m_commandOpen = false;
    WriteLocked(text + Stamp(false) + "   took " + SecondsTaken(took) + "; " + verdict + '\n');
}

}  // namespace cli
