// Message-map lookup along the chain of maps, derived first.
#include "platform/ui/message_map.h"

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry && entry->nMessage != 0; ++entry) {
            if (entry->nMessage != nMessage)
                continue;
            // Only WM_COMMAND compares code and identifier; other messages match by number alone.
            // An entry for 5 to 8 takes both 5 and 8, while 9 goes on to the next entry.
            if (nMessage == WM_COMMAND &&
                (entry->nCode != nCode || nID < entry->nID || nID > entry->nLastID))
                continue;
            return entry;
        }
    }
    return nullptr;
}
