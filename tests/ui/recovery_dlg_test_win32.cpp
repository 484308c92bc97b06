// The main dialog opened inside this test program and inspected from its own modal loop,
// where another process could not read them: fonts, icons, and the help command.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/win_app_win32.h"
#include "ui/recovery_dlg_win32.h"
#include "ui/resource_ids.h"

namespace {

std::function<void(HWND)> g_inspect;

void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR nTimer, DWORD) {
    ::KillTimer(nullptr, nTimer);
    HWND hDialog = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            char szClass[16] = {};
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            if (std::string(szClass) != "#32770") return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hDialog));
    EXPECT_NE(hDialog, nullptr);
    if (hDialog) {
        g_inspect(hDialog);
        ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// Opens the dialog modally, runs inspect on it once it is up, then closes it with Exit.
void InspectOpenDialog(std::function<void(HWND)> inspect) {
    g_inspect = std::move(inspect);
    CR58_QN_RecoveryDlg dlg;
    ::SetTimer(nullptr, 0, 10, &InspectAndClose);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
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

}  // namespace
