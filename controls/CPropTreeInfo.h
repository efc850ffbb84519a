#pragma once
// The description pane under the property list: the focused item's label in bold and its
// description below, word-wrapped.
#include "platform/mfc/CWnd.h"

class CPropTree;

class CPropTreeInfo : public CWnd {
public:
    void SetPropOwner(CPropTree* tree) { m_pProp = tree; }
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    CPropTree* m_pProp = nullptr;
};
