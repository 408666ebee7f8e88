/*
 * Finds a message's handler by walking the tables from the object's own class towards the root;
 * the first match ends the search. The root's table is empty and has no base, which stops the
 * walk.
 */
#include "message_map.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

bool CCmdTarget::dispatch_message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->handler; ++entry) {
            if (entry->nMessage != message)
                continue;
            // A command must match in both number (low word) and notification code (high word).
            if (message == WM_COMMAND && (entry->nID != LOWORD(wParam) || entry->nCode != HIWORD(wParam)))
                continue;
            result = entry->handler(this, wParam, lParam);
            return true;
        }
    }
    return false;
}
