// The whole-run fixture's wiring.
#include "tests/support/run_fixture.h"

#include "recovery/recovery_sequence.h"

namespace testing_support {

namespace {

// A clock shared with the run but owned by the fixture.
std::shared_ptr<platform::Clock> Borrow(platform::Clock& clock) {
    // The empty deleter keeps the last share from deleting a member of the fixture. A holder must
    // not use the clock once the fixture is gone.
    return std::shared_ptr<platform::Clock>(&clock, [](platform::Clock*) {});
}

bool Has(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

}  // namespace

ScriptedRunner::Answer HealthyAnswer(const std::string& line) {
    // The first match wins, and a line with none of these words gets the transcript of a
    // successful flash.
    if (Has(line, " devices")) return {Fixture("devices-one.txt")};
    if (Has(line, " reboot")) return {Fixture("new-reboot.txt")};
    if (Has(line, " erase ")) return {Fixture("new-erase-ok.txt")};
    return {Fixture("new-flash-ok.txt")};
}

RunFixture::RunFixture() {
    // The callbacks capture the fixture and read its hooks at each call, so a test can set device,
    // fastbootThere or whilePlaying after construction, even between two runs of the clock.
    auto runner = std::make_shared<ScriptedRunner>(
        events, clock,
        [this](const std::string& line, int nCall) {
            if (device) {
                if (auto answer = device(line, nCall)) return *answer;
            }
            return HealthyAnswer(line);
        },
        [this](const std::string& command) { return !fastbootThere || fastbootThere(command); });
    auto sound = std::make_shared<RecordingSound>(events, [this](const std::string& path) {
        if (whilePlaying) whilePlaying(path);
    });
    services = ui::RunServices{Borrow(clock), sound, runner};
    state = std::make_shared<ui::RunState>(window, services);
}

void RunFixture::UseWindow(std::shared_ptr<ui::Window> other) {
    // Builds a fresh state on the same services, so this belongs before StartAndRun: a run already
    // started keeps the old state. The member window still points to the recording window.
    state = std::make_shared<ui::RunState>(std::move(other), services);
}

void RunFixture::StartAndRun() {
    recovery::StartRun(state);
    // Threads begun through the virtual clock wait for their first turn until this call hands it
    // out.
    clock.RunUntilIdle();
}

void RunFixture::StartAndRun(std::uint64_t nLimitMs) {
    recovery::StartRun(state);
    clock.RunUntil(nLimitMs);
}

std::vector<std::string> RunFixture::Cues() const {
    std::vector<std::string> cues;
    for (const std::string& event : events->Events()) {
        // rfind from position 0 matches only at the start of the event. Plays of ing.wav are left
        // out of the cues.
        if (event.rfind("play:", 0) == 0 && event != "play:.\\sounds\\ing.wav") {
            cues.push_back(event.substr(5));
        }
    }
    return cues;
}

std::string CompletedLog() {
    return "[1 of 10] Resizing partition... Finished.\r\n"
           "Reboot device.\r\n"
           "[2 of 10] Flashing fwbl1... Finished.\r\n"
           "[3 of 10] Flashing bl2... Finished.\r\n"
           "[4 of 10] Flashing tzsw... Finished.\r\n"
           "[5 of 10] Flashing bootloader... Finished.\r\n"
           "[6 of 10] Flashing kernel... Finished.\r\n"
           "[7 of 10] Flashing ramdisk... Finished.\r\n"
           "[8 of 10] Flashing system... Finished.\r\n"
           "[9 of 10] Flashing userdata... Finished.\r\n"
           "[10 of 10] Erasing FAT... Finished.\r\n"
           "Reboot device.\r\n"
           "Completed.";
}

std::string CompletedLines() {
    std::string lines = CompletedLog();
    // Erasing one character at the match removes the "\r" and keeps the "\n". Each pass leaves one
    // pair fewer, so the loop ends.
    for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
    return lines;
}

}  // namespace testing_support
