// Recording fakes for the window, sound and process seams, all writing one EventLog.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "tests/support/event_log.h"
#include "ui/window.h"

namespace testing_support {

// Events: "text:<shown text>", "focus", "scroll", "enable:<Start|Exit|Driver>=<0|1>".
class RecordingWindow final : public ui::Window {
  public:
    explicit RecordingWindow(std::shared_ptr<EventLog> log) : m_log(std::move(log)) {}
    void SetLogText(const CString& strText) override;
    void FocusLog() override;
    void ScrollLogToEnd() override;
    void EnableButton(ui::Button button, bool bEnable) override;

    std::string Text() const;
    bool Enabled(ui::Button button) const;

  private:
    std::shared_ptr<EventLog> m_log;
    mutable std::mutex m_lock;
    std::string m_text;
    std::map<ui::Button, bool> m_enabled{
        {ui::Button::Start, true}, {ui::Button::Exit, true}, {ui::Button::Driver, true}};
};

// Events: "play:<path>", "stop". `during` runs inside each play call, after its event, on
// the calling thread: a test can let other threads run there.
class RecordingSound final : public platform::Sound {
  public:
    using During = std::function<void(const std::string& path)>;
    explicit RecordingSound(std::shared_ptr<EventLog> log, During during = {})
        : m_log(std::move(log)), m_during(std::move(during)) {}
    void Play(const CString& strPath) override;
    void StopAll() override { m_log->Add("stop"); }

  private:
    std::shared_ptr<EventLog> m_log;
    During m_during;
};

// Answers each command from a script, by its line. Events: "run:<command line>".
// A run that sends more than kCallBudget commands fails the test: it is stuck in a wait that
// never ends, and each further command then takes an hour, so that the virtual clock reaches
// its limit instead of spinning at one instant.
class ScriptedRunner final : public fastboot::CommandRunner {
  public:
    static constexpr int kCallBudget = 10000;
    struct Answer {
        std::string output;
        std::uint32_t nMilliseconds = 0;  // virtual time the command takes
    };
    using Script = std::function<Answer(const std::string& line, int nCall)>;
    // Whether the program of a command can be started; without it, always.
    using Startable = std::function<bool(const std::string& command)>;

    ScriptedRunner(std::shared_ptr<EventLog> log, platform::Clock& clock, Script script,
                   Startable startable = {})
        : m_log(std::move(log)),
          m_clock(clock),
          m_script(std::move(script)),
          m_startable(std::move(startable)) {}
    fastboot::Reply Run(const fastboot::Command& command) override;
    bool CanStart(const CString& strCommand) override {
        return !m_startable || m_startable(strCommand.str());
    }

  private:
    std::shared_ptr<EventLog> m_log;
    platform::Clock& m_clock;
    Script m_script;
    Startable m_startable;
    std::mutex m_lock;
    int m_nCalls = 0;
};

// A transcript from the shared fixtures folder, e.g. "new-flash-ok.txt".
std::string Fixture(const std::string& name);

}  // namespace testing_support
