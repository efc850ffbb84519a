#pragma once
// The one-line editor a coloured list opens over a line: Enter (on key up) and losing the
// focus commit, Escape cancels; either way its parent hears WM_END_LINE_EDIT.
#include "platform/mfc/CEdit.h"

constexpr UINT WM_END_LINE_EDIT = 0x8842;

class CEditHelper : public CEdit {
protected:
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    // Set once the parent was told, so losing the focus while closing adds no second report.
    bool m_reported = false;
    friend class CXListBox;
};
