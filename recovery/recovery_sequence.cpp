// The worker of one recovery run, from the device wait to the enabled buttons.
#include "recovery/recovery_sequence.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fastboot/device_listing.h"
#include "fastboot/fastboot_steps.h"
#include "recovery/image_gate.h"
#include "recovery/sound_cues.h"
#include "recovery/watchdog.h"
#include "ui/string_table.h"

namespace recovery {
namespace {

using ui::Button;
using ui::RunState;
using ui::ThreadParams;

constexpr unsigned kAfterConnectMs = 2000;
constexpr unsigned kAfterRebootMs = 2000;
constexpr unsigned kAfterReconnectMs = 1000;
constexpr unsigned kNoFastbootPauseMs = 1000;

using fastboot::RunStep;
using FlashStep = int (fastboot::FastbootSteps::*)(const CString&);

// Each catalogue row's heading, in the catalogue's order.
constexpr StringId kStepTexts[] = {
#define RUN_STEP(number, text, verb, partition, image) text,
#include "fastboot/run_catalogue.def"
#undef RUN_STEP
};

CString HeadingOf(const fastboot::StepRow& row) {
    return LoadText(kStepTexts[&row - fastboot::kRunSteps]);
}

struct Step {
    const fastboot::StepRow& row;  // its heading and its image
    FlashStep flash;               // null for the erase, the one step without an image
};

// The steps after the repartitioning and its reboot.
constexpr Step kSteps[] = {
    {RunStep(2), &fastboot::FastbootSteps::FlashFwbl1},
    {RunStep(3), &fastboot::FastbootSteps::FlashBl2},
    {RunStep(4), &fastboot::FastbootSteps::FlashTzsw},
    {RunStep(5), &fastboot::FastbootSteps::FlashBootloader},
    {RunStep(6), &fastboot::FastbootSteps::FlashKernel},
    {RunStep(7), &fastboot::FastbootSteps::FlashRamdisk},
    {RunStep(8), &fastboot::FastbootSteps::FlashSystem},
    {RunStep(9), &fastboot::FastbootSteps::FlashUserdata},
    {RunStep(10), nullptr},
};

// Sends one image's step unless the image changed since it was checked; -1 when it did, before
// the step or during it, with strChanged saying which.
int FlashVerified(RunState& state, const std::function<int()>& flash, const char* pszImage,
                  std::string& strChanged) {
    strChanged = ImageChanged(state, pszImage, false);
    if (!strChanged.empty()) return -1;
    const int nResult = flash();
    strChanged = ImageChanged(state, pszImage, true);
    return strChanged.empty() ? nResult : -1;
}

// Starts one of a run's threads with its own parameter block, which is freed when no thread
// could be started.
bool BeginRunThread(platform::ThreadProc pfnProc, std::unique_ptr<ThreadParams> params) {
    if (!params->state->Clock().BeginThread(pfnProc, params.get())) return false;
    params.release();  // the thread's now
    return true;
}

// What a device wait shows the first time each case arises; either may be empty. The wait goes
// on, so a permission granted or a fastboot installed meanwhile lets the run start by itself.
struct WaitHints {
    std::function<void()> onNoPermission;  // a listing names a device this user may not open
    std::function<void()> onNoFastboot;    // no fastboot can be started at all
};

// Polls until the listing is exactly the board, alone. The check reads the listing as printed: the
// cleaned one has lost the tab that ends the older client's "no permissions".
void WaitForDevice(fastboot::FastbootSteps& steps, platform::Clock& clock, WaitHints hints) {
    const CString strExpected = kExpectedDevice;
    CString strListing;
    do {
        strListing = steps.ListDevices();
        if (hints.onNoPermission && fastboot::ListsInaccessibleDevice(strListing)) {
            std::exchange(hints.onNoPermission, nullptr)();
        }
        if (strListing.IsEmpty() && !steps.FastbootCanStart()) {
            if (hints.onNoFastboot) std::exchange(hints.onNoFastboot, nullptr)();
            // Until fastboot is there, polling back to back would only burn the processor.
            clock.Sleep(kNoFastbootPauseMs);
        }
    } while (!fastboot::ListsOnly(strListing, strExpected));
}

// The tail of either end: the threads told to stop, the log forgotten, the buttons back.
void CloseRun(RunState& state) {
    if (state.Images()) state.Images()->RunEnded();
    state.m_bBusySound = false;
    state.EndRun();
    state.EnableButton(Button::Start, true);
    state.EnableButton(Button::Exit, true);
    state.EnableButton(Button::Driver, true);
}

}  // namespace

bool StartRun(const std::shared_ptr<ui::RunState>& state) {
    // A new serial first, so the last run's sleeping watchdog and busy loop stay ended even
    // though the counter and the flag come alive again.
    state->NextRunSerial();
    state->m_nIdleSeconds = 0;
    state->EnableButton(Button::Start, false);
    state->EnableButton(Button::Driver, false);
    // A worker that cannot start leaves Exit the only usable button; nothing else tells.
    return BeginRunThread(RecoveryThreadProc, std::make_unique<ThreadParams>(ThreadParams{state}));
}

unsigned RecoveryThreadProc(void* pParam) {
    // The block goes on to the watchdog, which frees it; until then it is ours.
    std::unique_ptr<ThreadParams> params(static_cast<ThreadParams*>(pParam));
    const std::shared_ptr<RunState> owner = params->state;
    RunState& state = *owner;
    fastboot::FastbootSteps steps(state.Runner());

    const CString strFolder = kImagesFolder;
    const CString strFinished = LoadText(IDS_STEP_FINISHED);
    const CString strReboot = LoadText(IDS_REBOOT);
    const CString strPrompt = LoadText(IDS_CONNECT_PROMPT);

    state.FocusLog();
    if (!ImagesPass(state)) {
        CloseRun(state);
        return kRunFailed;
    }
    state.ShowText(strPrompt);
    bool bDriverOffered = false;
    WaitForDevice(steps, state.Clock(),
                  {[&] {
                       state.ShowText(strPrompt + "\r\n" + LoadText(IDS_NO_PERMISSION));
                       // The hint names Install Driver: it can be pressed while the wait goes on.
                       state.EnableButton(Button::Driver, true);
                       bDriverOffered = true;
                   },
                   [&] { state.ShowText(strPrompt + "\r\n" + LoadText(IDS_NO_FASTBOOT)); }});
    if (bDriverOffered) state.EnableButton(Button::Driver, false);

    state.FocusLog();
    state.Sound().Play(kCueStart);
    state.ShowText(LoadText(IDS_CONNECTED));
    // From here on the device is written: the computer must not sleep until the run's end.
    const std::shared_ptr<void> awake = state.KeepAwake();
    // A watchdog or busy loop that cannot start leaves the run going without it.
    BeginRunThread(WatchdogThreadProc, std::move(params));
    state.EnableButton(Button::Exit, false);
    state.Clock().Sleep(kAfterConnectMs);
    state.m_bBusySound = true;
    BeginRunThread(BusySoundThreadProc, std::make_unique<ThreadParams>(ThreadParams{owner}));

    state.AppendLog(HeadingOf(RunStep(1)), true);
    // A failed repartitioning is not judged: the reboot and the later steps tell. A changed
    // image is: nothing after it may reach the device, not even the reboot.
    std::string strChanged;
    if (FlashVerified(
            state, [&] { return steps.FlashResizeBootloader(strFolder); }, RunStep(1).image,
            strChanged) < 0 &&
        !strChanged.empty()) {
        state.Sound().Play(kCueFailure);
        state.AppendLog(CString("\r\n" + strChanged + "\r\n") + LoadText(IDS_FAILED), false);
        CloseRun(state);
        return kRunFailed;
    }
    state.Sound().Play(kCueStep);
    state.AppendLog(strFinished, true);
    state.AppendLog(strReboot, true);
    steps.RebootDevice();
    state.Clock().Sleep(kAfterRebootMs);
    // No hint here: the device was opened moments ago, and while udev applies the rules to the
    // rebooted device a listing may briefly say "no permissions".
    WaitForDevice(steps, state.Clock(), {});
    state.Clock().Sleep(kAfterReconnectMs);

    int nFailure = 0;
    for (const Step& step : kSteps) {
        state.AppendLog(HeadingOf(step.row), true);
        if (nFailure == 0 && step.flash) {
            nFailure = FlashVerified(
                state, [&] { return (steps.*step.flash)(strFolder); }, step.row.image, strChanged);
        } else if (nFailure == 0) {
            nFailure = steps.EraseFat();
        }
        state.Sound().Play(kCueStep);
        state.AppendLog(strFinished, true);
    }
    if (!strChanged.empty()) state.AppendLog(CString(strChanged + "\r\n"), false);

    if (nFailure == 0) {
        state.AppendLog(strReboot, true);
        steps.RebootDevice();
        state.AppendLog(LoadText(IDS_COMPLETED), false);
        state.Sound().Play(kCueFinish);
    } else {
        // No reboot: the device stays in fastboot mode for another try.
        state.Sound().Play(kCueFailure);
        state.AppendLog(LoadText(IDS_FAILED), false);
    }

    CloseRun(state);
    return nFailure == 0 ? kRunCompleted : kRunFailed;
}

}  // namespace recovery
