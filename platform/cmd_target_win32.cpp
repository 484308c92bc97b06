// Message map search for command targets: the class's own map, then each base's in turn.
// The first entry that matches the message (and a command's code and id) handles it.
#include "platform/cmd_target_win32.h"

const MessageMap* CCmdTarget::GetMessageMap() const {
    static const MessageMap map{nullptr, {}};
    return &map;
}

bool CCmdTarget::DispatchMessageEntry(UINT nMessage, UINT nCode, UINT nID, WPARAM wParam,
                                      LPARAM lParam, LRESULT* pResult) {
    const bool bCommand = nMessage == WM_COMMAND;
    for (const MessageMap* pMap = GetMessageMap(); pMap; pMap = pMap->pBaseMap) {
        for (const MessageEntry& entry : pMap->entries) {
            if (entry.nMessage != nMessage) continue;
            if (bCommand && (entry.nCode != nCode || entry.nID != nID)) continue;
            *pResult = entry.pfnThunk(this, wParam, lParam);
            return true;
        }
    }
    return false;
}
