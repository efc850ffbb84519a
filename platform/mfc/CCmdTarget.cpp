/*
 * Finds handlers in message maps and runs them. Each class's map is an entry array ended by a null
 * pfn and linked to its base class's map. FindMessageEntry walks that chain starting from the
 * object's own map, and OnCmdMsg runs the entry it finds through an AfxCall.
 */
#include "platform/mfc/CCmdTarget.h"

#include "platform/mfc/CCmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The base map holds only the terminating entry and has no base map, so every lookup stops
    // here.
    static const AFX_MSGMAP_ENTRY entries[] = {AFX_MSGMAP_ENTRY{}};
    static const AFX_MSGMAP map{nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            UINT entryMessage = e->pnRegistered ? *e->pnRegistered : e->nMessage;
            if (entryMessage != message || (e->pnRegistered && message == 0))
                continue;
            // Commands and notifications must also match on code and id range; any other message
            // matches on the message alone, and the first matching entry wins.
            bool keyed = message == WM_COMMAND || message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_COMMAND ||
                         message == WM_REFLECT_BASE + WM_NOTIFY;
            if (!keyed)
                return e;
            // Reflected commands and notifications skip the id range check.
            bool idMatches = message >= WM_REFLECT_BASE || (id >= e->nID && id <= e->nLastID);
            if (e->nCode == code && idMatches)
                return e;
        }
        if (!map->pfnGetBaseMap)
            break;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    UINT message = WM_COMMAND;
    UINT lookupCode = static_cast<UINT>(code);
    if (code == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
        lookupCode = CN_UPDATE_COMMAND_UI;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, lookupCode, id);
    if (!entry)
        return FALSE;
    if (handlerInfo)
        return TRUE;  // only asked whether a handler exists
    AfxCall call;
    call.message = message;
    call.id = id;
    call.code = lookupCode;
    call.extra = extra;
    if (lookupCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(extra);
        ui->m_bEnableChanged = TRUE;  // a handler exists, so the item follows it
    }
    LRESULT result = entry->pfn(this, call);
    // Counts as handled only when the handler marked the call handled and also returned nonzero.
    return call.handled && result != FALSE;
}
