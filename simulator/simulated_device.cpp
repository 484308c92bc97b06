// The transcripts of each operation on one device.
// A missing image fails before the device is asked; a stall comes before a refusal.
#include "simulator/simulated_device.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "simulator/checksum.h"
#include "simulator/image_file.h"

namespace simulator {
namespace {

// Turns one fastboot command into the text and exit code its client would give, and records the
// effect in the device's state. Answer picks the operation, which builds its reply piece by piece,
// and Shape then works on the finished text. Flash and erase both end in Complete, where the
// device refuses or the image is stored. Accepted steps take their times from Lap, so the order in
// which a reply is built is also the order of its timings.
constexpr const char* kWriteRefused = "partition write failed";
constexpr const char* kEraseRefused = "partition erase failed";
constexpr unsigned kSparseChunkKb = 512;

// A reply on standard error that ends the client without success.
Reply Error(std::string strText) {
    Reply reply;
    reply.strText = std::move(strText);
    reply.nExitCode = 1;
    return reply;
}

// A reply that begins with the announcement of an operation.
Reply Announce(const ClientOutput& output, const std::string& strMessage) {
    Reply reply;
    reply.strText = Format(output.pszBegin, strMessage.c_str());
    return reply;
}

// Lines as a client prints them for a sparse image sent in chunks, about nBytes in all.
std::string ProgressText(const ClientOutput& output, const std::string& strTarget,
                         std::size_t nBytes) {
    // The OKAY time is a fixed 0.0: this text goes into a reply that is already built, so it takes
    // no lap.
    const auto line = [&](unsigned i, unsigned n) {
        const std::string message =
            Format(output.pszSendingSparse, strTarget.c_str(), i, n, kSparseChunkKb);
        return Format(output.pszBegin, message.c_str()) + Format(output.pszOkay, 0.0);
    };
    const auto lines = [&](unsigned n) {
        std::string text;
        for (unsigned i = 1; i <= n; ++i) text += line(i, n);
        return text;
    };
    // A first guess from the shortest line, a better one from the widest numbering, then
    // grown until the text is long enough.
    const auto count = [nBytes](std::size_t nLine) {
        // Rounds up, and gives one line even for zero bytes: 1000 bytes at 60 a line are 1059 / 60
        // = 17 lines.
        return static_cast<unsigned>(std::max<std::size_t>(1, (nBytes + nLine - 1) / nLine));
    };
    const unsigned nGuess = count(line(1, 1).size());
    unsigned n = count(line(nGuess, nGuess).size());
    std::string text = lines(n);
    while (text.size() < nBytes) text = lines(++n);
    return text;
}

// Wall-clock milliseconds: the one clock that calls in separate processes share.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Scenario, output and state are kept as references and must outlive the device.
SimulatedDevice::SimulatedDevice(const DeviceScenario& scenario, const ClientOutput& output,
                                 DeviceState& state, std::function<double()> elapsed)
    : m_scenario(scenario), m_state(state), m_output(output), m_elapsed(std::move(elapsed)) {}

std::string SimulatedDevice::Poll() {
    switch (m_state.Poll(m_scenario, NowMs())) {
        case DeviceState::Presence::kListed:
            return m_scenario.strState;
        case DeviceState::Presence::kRebooting:
            return m_scenario.strRebootState;
        case DeviceState::Presence::kAbsent:
            break;
    }
    return {};
}

// Whatever is neither flash nor erase reboots. The target then stays the command word, which is
// also its key in the scenario.
Reply SimulatedDevice::Answer(const std::vector<std::string>& command) {
    Reply reply;
    std::string target = command[0];
    if (command[0] == "flash") {
        target = command[1];
        reply = Flash(command[1], command[2]);
    } else if (command[0] == "erase") {
        target = command[1];
        reply = Erase(command[1]);
    } else {
        reply = Reboot();
    }
    // Comes last, since the extra text is placed by the closing line, which must be there first.
    Shape(target, reply);
    return reply;
}

Reply SimulatedDevice::Flash(const std::string& strPartition, const std::string& strPath) {
    const ImageFile image = ReadImageFile(strPath);
    if (!image.bLoaded) {
        return Error(Format(m_output.pszCannotLoad, strPath.c_str(), image.strReason.c_str()));
    }
    // Rounds down: 1536 bytes are announced as 1 KB, 1023 as 0.
    const auto nKb = static_cast<unsigned>(image.bytes.size() / 1024);
    Reply reply = Announce(m_output, Format(m_output.pszSending, strPartition.c_str(), nKb));
    if (Stalls(strPartition, reply)) return reply;
    // The first lap is the sending, the one in Complete the writing: at 0.3 and 0.5 seconds
    // elapsed they read 0.3 and 0.2.
    reply.strText += Format(m_output.pszOkay, Lap());
    reply.strText +=
        Format(m_output.pszBegin, Format(m_output.pszWriting, strPartition.c_str()).c_str());
    Complete(strPartition, kWriteRefused, {image.bytes.size(), Crc32(image.bytes)}, reply);
    return reply;
}

Reply SimulatedDevice::Erase(const std::string& strPartition) {
    Reply reply = Announce(m_output, Format(m_output.pszErasing, strPartition.c_str()));
    if (Stalls(strPartition, reply)) return reply;
    Complete(strPartition, kEraseRefused, StoredImage{}, reply);
    return reply;
}

Reply SimulatedDevice::Reboot() {
    Reply reply = Announce(m_output, m_output.pszRebooting);
    if (Stalls("reboot", reply)) return reply;
    // A stalled reboot has returned by now, so the state never hears of it.
    m_state.Reboot(m_scenario, NowMs());
    reply.strText += Format(m_output.pszRebooted, Lap());
    reply.strText += Format(m_output.pszFinished, m_elapsed());
    return reply;
}

void SimulatedDevice::Complete(const std::string& strPartition, const char* pszRefusal,
                               StoredImage image, Reply& reply) {
    // A refusal leaves what the partition held before and takes no lap.
    if (m_scenario.refused.count(strPartition)) {
        reply.strText += Format(m_output.pszRefused, pszRefusal);
        // Null stands for a client that closes a refusal with the same line as a success.
        const char* pszClosing =
            m_output.pszRefusedClosing ? m_output.pszRefusedClosing : m_output.pszFinished;
        reply.strText += Format(pszClosing, m_elapsed());
        reply.nExitCode = 1;
        return;
    }
    m_state.Store(strPartition, image);
    reply.strText += Format(m_output.pszOkay, Lap());
    reply.strText += Format(m_output.pszFinished, m_elapsed());
}

bool SimulatedDevice::Stalls(const std::string& strTarget, Reply& reply) const {
    // Being in the map is what counts: a hang of 0 seconds still cuts the reply short and fails
    // it.
    const auto it = m_scenario.hangSeconds.find(strTarget);
    if (it == m_scenario.hangSeconds.end()) return false;
    reply.strStalled = strTarget;
    reply.holdSeconds = it->second;
    reply.nExitCode = 1;
    return true;
}

void SimulatedDevice::Shape(const std::string& strTarget, Reply& reply) const {
    if (const auto it = m_scenario.extraBytes.find(strTarget); it != m_scenario.extraBytes.end()) {
        reply.strText.insert(ClosingLineStart(reply.strText),
                             ProgressText(m_output, strTarget, it->second));
    }
    reply.bNulBeforeClosing = m_scenario.nulTargets.count(strTarget) > 0;
}

double SimulatedDevice::Lap() {
    // Read once, so that the next lap starts exactly where this one ends and no time falls between
    // them.
    const double now = m_elapsed();
    const double lap = now - m_lastLap;
    m_lastLap = now;
    return lap;
}

}  // namespace simulator
