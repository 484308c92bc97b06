// Command targets and their message maps: a table of message/command/handler entries per class.
// A class's map is searched first, then its base class's, so derived handlers win.
#pragma once

#include <span>
#include <type_traits>

#include "platform/windows_win32.h"

class CCmdTarget;

// Calls one handler on a target; made by MessageHandler<&Class::Member>.
using MessageThunk = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
    UINT nMessage;  // WM_COMMAND for commands and control notifications
    UINT nCode;     // WM_COMMAND only: the notification code (BN_CLICKED, 0 for menus and keys)
    UINT nID;       // WM_COMMAND only: the command or control id
    MessageThunk pfnThunk;
};

struct MessageMap {
    const MessageMap* pBaseMap;
    std::span<const MessageEntry> entries;
};

// The framework's help command, issued for F1.
inline constexpr UINT ID_HELP = 0xE146;

class CCmdTarget {
  public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const;

    // Runs the handler for nMessage (for WM_COMMAND the one for nCode and nID); false if none.
    bool DispatchMessageEntry(UINT nMessage, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam,
                              LRESULT* pResult);
};

namespace platform::detail {

template <class>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
};

}  // namespace platform::detail

// The thunk for a member handler of one of three forms: void(), a handle-like result (),
// or LRESULT(WPARAM, LPARAM).
template <auto pfnHandler>
LRESULT MessageHandler(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) {
    using Traits = platform::detail::MemberTraits<decltype(pfnHandler)>;
    auto* pThis = static_cast<typename Traits::Class*>(pTarget);
    if constexpr (std::is_invocable_v<decltype(pfnHandler), typename Traits::Class*, WPARAM,
                                      LPARAM>) {
        return (pThis->*pfnHandler)(wParam, lParam);
    } else if constexpr (std::is_void_v<typename Traits::Result>) {
        (pThis->*pfnHandler)();
        return 0;
    } else {
        return reinterpret_cast<LRESULT>((pThis->*pfnHandler)());
    }
}
