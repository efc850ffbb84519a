#pragma once
// Objects that take commands: they look a command or message up in their message map.
#include "platform/mfc/CObject.h"
#include "platform/mfc/MessageMap.h"

class CCmdUI;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks (id, code) up in this object's map; for CN_UPDATE_COMMAND_UI `extra` is the CCmdUI.
    // Routing classes override it to offer the command to other targets too.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

    // Finds the entry for a message (commands and notifications excluded), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
