// The main dialog opened inside this test program and inspected from its own modal loop,
// where another process could not read them: fonts, icons, the help command, the window calls
// of a run's threads, and the framework's dispatch of nested messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fastboot/command_runner.h"
#include "platform/clock.h"
#include "platform/dialog_win32.h"
#include "platform/sound.h"
#include "platform/win_app_win32.h"
#include "tests/support/wait_until.h"
#include "ui/recovery_dlg_win32.h"
#include "ui/recovery_window_win32.h"
#include "ui/resource_ids.h"

namespace {

std::function<void(HWND)> g_inspect;

// What the dialog's buttons asked of the program.
struct ActionCalls {
    std::vector<const ui::RunState*> starts;
    int driverInstalls = 0;
};

ui::DialogActions RecordingActions(ActionCalls& calls) {
    return ui::DialogActions{
        ui::RunServices{platform::MakeSystemClock(), platform::MakeSilentSound(),
                        std::make_shared<fastboot::ConsoleCommandRunner>()},
        [&calls](const std::shared_ptr<ui::RunState>& state) {
            calls.starts.push_back(state.get());
            return true;
        },
        [&calls](const std::shared_ptr<ui::RunState>&) { ++calls.driverInstalls; }};
}

BOOL CALLBACK KeepDialogWindow(HWND hWnd, LPARAM lParam) {
    char szClass[16] = {};
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (std::string(szClass) != "#32770") return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR nTimer, DWORD) {
    ::KillTimer(nullptr, nTimer);
    HWND hDialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &KeepDialogWindow,
                        reinterpret_cast<LPARAM>(&hDialog));
    EXPECT_NE(hDialog, nullptr);
    if (hDialog) {
        g_inspect(hDialog);
        ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// Opens dlg modally, runs inspect on it once it is up, then closes it with Exit.
void InspectOpenDialog(CDialog& dlg, std::function<void(HWND)> inspect) {
    g_inspect = std::move(inspect);
    ::SetTimer(nullptr, 0, 10, &InspectAndClose);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void InspectOpenDialog(std::function<void(HWND)> inspect) {
    ActionCalls calls;
    CR58_QN_RecoveryDlg dlg(RecordingActions(calls));
    InspectOpenDialog(dlg, std::move(inspect));
}

// Runs work on a thread of its own, as a run's thread would, and handles the messages that it
// sends to this thread's windows until it has finished.
void OnAnotherThread(const std::function<void()>& work) {
    HANDLE hDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread thread([&] {
        work();
        ::SetEvent(hDone);
    });
    const testing_support::Deadline deadline;
    while (::MsgWaitForMultipleObjects(1, &hDone, FALSE, deadline.Milliseconds(), QS_SENDMESSAGE) !=
           WAIT_OBJECT_0) {
        // A thread that never returns cannot be joined: the program ends instead of hanging.
        if (deadline.Passed()) {
            testing_support::GiveUpWaiting("a run's thread to end its window calls",
                                           deadline.Limit());
        }
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    thread.join();
    ::CloseHandle(hDone);
}

struct FontCase {
    int nID;
    LONG nHeight;
    LONG nWidth;
};

TEST(RecoveryDialog, ControlsUseFixedsysInTheirOwnSizes) {
    InspectOpenDialog([](HWND hDialog) {
        const FontCase cases[] = {{IDC_LOG_EDIT, 36, 15},
                                  {IDC_INSTALL_DRIVER, 24, 10},
                                  {IDOK, 36, 18},
                                  {IDCANCEL, 36, 18}};
        for (const FontCase& c : cases) {
            auto hFont = reinterpret_cast<HFONT>(
                ::SendMessageA(::GetDlgItem(hDialog, c.nID), WM_GETFONT, 0, 0));
            LOGFONTA font{};
            ASSERT_EQ(::GetObjectA(hFont, sizeof(font), &font), static_cast<int>(sizeof(font)))
                << "control " << c.nID << " has no font of its own";
            EXPECT_EQ(font.lfHeight, c.nHeight) << c.nID;
            EXPECT_EQ(font.lfWidth, c.nWidth) << c.nID;
            EXPECT_STREQ(font.lfFaceName, "Fixedsys") << c.nID;
            // Every other parameter is 0.
            EXPECT_EQ(font.lfEscapement | font.lfOrientation | font.lfWeight, 0) << c.nID;
            EXPECT_EQ(font.lfItalic | font.lfUnderline | font.lfStrikeOut | font.lfCharSet |
                          font.lfOutPrecision | font.lfClipPrecision | font.lfQuality |
                          font.lfPitchAndFamily,
                      0)
                << c.nID;
        }
        // Start and Exit share one font.
        EXPECT_EQ(::SendMessageA(::GetDlgItem(hDialog, IDOK), WM_GETFONT, 0, 0),
                  ::SendMessageA(::GetDlgItem(hDialog, IDCANCEL), WM_GETFONT, 0, 0));
    });
}

TEST(RecoveryDialog, WindowAndDragIconsAreTheProgramIcon) {
    InspectOpenDialog([](HWND hDialog) {
        const auto nIcon = reinterpret_cast<LRESULT>(
            ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME)));
        ASSERT_NE(nIcon, 0);
        EXPECT_EQ(::SendMessageA(hDialog, WM_GETICON, ICON_BIG, 0), nIcon);
        EXPECT_EQ(::SendMessageA(hDialog, WM_GETICON, ICON_SMALL, 0), nIcon);
        EXPECT_EQ(::SendMessageA(hDialog, WM_QUERYDRAGICON, 0, 0), nIcon);
    });
}

// An application object whose help command counts its calls.
class HelpCountingApp : public CWinApp {
  public:
    int m_nHelpCalls = 0;
    void OnHelpCommand() { ++m_nHelpCalls; }

  protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageEntry entries[] = {
            {WM_COMMAND, 0, ID_HELP, &MessageHandler<&HelpCountingApp::OnHelpCommand>}};
        static const MessageMap map{CWinApp::GetMessageMap(), entries};
        return &map;
    }
};

TEST(RecoveryDialog, HelpRequestReachesTheApplicationAndLeavesTheDialogAsItWas) {
    HelpCountingApp app;
    InspectOpenDialog([&app](HWND hDialog) {
        HELPINFO info{};
        info.cbSize = sizeof(info);
        ::SendMessageA(hDialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(app.m_nHelpCalls, 1);
        EXPECT_TRUE(::IsWindowVisible(hDialog));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hDialog, IDOK)));
    });
}

void Click(HWND hDialog, int nID) {
    ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDialog, nID)));
}

TEST(RecoveryDialog, ButtonsDoWhatTheProgramHandsIn) {
    ActionCalls calls;
    CR58_QN_RecoveryDlg dlg(RecordingActions(calls));
    InspectOpenDialog(dlg, [&calls](HWND hDialog) {
        ::SetFocus(::GetDlgItem(hDialog, IDOK));
        Click(hDialog, IDOK);
        ASSERT_EQ(calls.starts.size(), 1u);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(hDialog, IDC_LOG_EDIT));
        EXPECT_EQ(calls.driverInstalls, 0);

        Click(hDialog, IDC_INSTALL_DRIVER);
        EXPECT_EQ(calls.driverInstalls, 1);
        Click(hDialog, IDOK);
        // Every run of the dialog shares its one state.
        ASSERT_EQ(calls.starts.size(), 2u);
        EXPECT_EQ(calls.starts[0], calls.starts[1]);
    });
}

TEST(RecoveryDialog, ForeignWindowCallMessagesAreIgnored) {
    auto window = std::make_shared<ui::RecoveryWindow>();
    ActionCalls calls;
    CR58_QN_RecoveryDlg dlg(window, RecordingActions(calls));
    InspectOpenDialog(dlg, [&window](HWND hDialog) {
        // A callable of this process that the dialog never queued: it would act if called.
        bool bCalled = false;
        const ui::RecoveryWindow::Work foreign = [&bCalled] { bCalled = true; };
        const LPARAM kForeign = reinterpret_cast<LPARAM>(&foreign);
        const struct {
            WPARAM wParam;
            LPARAM lParam;
        } messages[] = {{0, kForeign}, {1, kForeign}, {~WPARAM{0}, kForeign},
                        {0, 0},        {0, 0x10},     {~WPARAM{0}, ~LPARAM{0xF}}};
        OnAnotherThread([&] {
            for (const auto& m : messages) {
                ::SendMessageA(hDialog, ui::RecoveryWindow::Message(), m.wParam, m.lParam);
            }
        });
        EXPECT_FALSE(bCalled);
        char szText[64] = {};
        ::GetDlgItemTextA(hDialog, IDC_LOG_EDIT, szText, sizeof(szText));
        EXPECT_STREQ(szText, "Tavik QM Recovery Tool");

        // The dialog's own window object still gets its calls through.
        OnAnotherThread([&window] {
            window->SetLogText("From a run");
            window->EnableButton(ui::Button::Driver, false);
        });
        ::GetDlgItemTextA(hDialog, IDC_LOG_EDIT, szText, sizeof(szText));
        EXPECT_STREQ(szText, "From a run");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hDialog, IDC_INSTALL_DRIVER)));
    });
}

TEST(RecoveryDialog, WindowCallsLetGoOfTheDialogWhenItsWindowIsDestroyed) {
    auto window = std::make_shared<ui::RecoveryWindow>();
    ActionCalls calls;
    CR58_QN_RecoveryDlg dlg(window, RecordingActions(calls));
    HWND hOpen = nullptr;
    InspectOpenDialog(dlg, [&](HWND hDialog) {
        hOpen = hDialog;
        EXPECT_EQ(window->Dialog(), hDialog);
    });
    // The dialog object lives on, and a run's threads may still call.
    EXPECT_FALSE(::IsWindow(hOpen));
    EXPECT_EQ(window->Dialog(), nullptr);
}

// Two messages whose handlers each send the dialog a nested message: the outer answer must
// follow its own handler, whatever the nested one chose.
class NestingDialog : public CDialog {
  public:
    static constexpr UINT kAnswersAfterNestedDefault = WM_APP + 10;
    static constexpr UINT kDefaultAfterNestedAnswer = WM_APP + 11;
    static constexpr UINT kLeftToDefault = WM_APP + 12;
    static constexpr UINT kAnswered = WM_APP + 13;

    NestingDialog() : CDialog(IDD_RECOVERY_DIALOG) {}

  protected:
    const MessageMap* GetMessageMap() const override {
        using Dlg = NestingDialog;
        static const MessageEntry entries[] = {
            {kAnswersAfterNestedDefault, 0, 0, &MessageHandler<&Dlg::AnswerAfterNestedDefault>},
            {kDefaultAfterNestedAnswer, 0, 0, &MessageHandler<&Dlg::DefaultAfterNestedAnswer>},
            {kLeftToDefault, 0, 0, &MessageHandler<&Dlg::LeaveToDefault>},
            {kAnswered, 0, 0, &MessageHandler<&Dlg::Answer>},
        };
        static const MessageMap map{CDialog::GetMessageMap(), entries};
        return &map;
    }

  private:
    LRESULT AnswerAfterNestedDefault(WPARAM, LPARAM) {
        SendMessage(kLeftToDefault);
        return 42;
    }
    LRESULT DefaultAfterNestedAnswer(WPARAM, LPARAM) {
        Default();
        SendMessage(kAnswered);
        return 42;
    }
    LRESULT LeaveToDefault(WPARAM, LPARAM) {
        Default();
        return 7;
    }
    LRESULT Answer(WPARAM, LPARAM) { return 7; }
};

TEST(RecoveryDialog, NestedMessageKeepsTheOuterMessagesDefaultHandling) {
    NestingDialog dlg;
    InspectOpenDialog(dlg, [](HWND hDialog) {
        // The platform's default answer to an application message is 0.
        const struct {
            UINT nMessage;
            LRESULT nAnswer;
        } cases[] = {{NestingDialog::kAnswersAfterNestedDefault, 42},
                     {NestingDialog::kDefaultAfterNestedAnswer, 0},
                     {NestingDialog::kLeftToDefault, 0},
                     {NestingDialog::kAnswered, 7}};
        for (const auto& c : cases) {
            EXPECT_EQ(::SendMessageA(hDialog, c.nMessage, 0, 0), c.nAnswer) << c.nMessage;
        }
    });
}

}  // namespace
